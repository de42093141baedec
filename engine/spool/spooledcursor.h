// A cursor whose engine reads forward only: every row read is kept in a
// RowSpool and every fetch is answered from there, so each engine supplies
// only how to read on.
#pragma once

#include "engine/engine.h"
#include "engine/spool/rowspool.h"

// Invariant: rows are only ever appended to the spool, in the result's order,
// so row n of the spool is row n of the result.
class SpooledCursor : public Cursor {
public:
    int fetch(qint64 first, int count, std::vector<Row>& rows) override;
    qint64 fetchLast(int count, std::vector<Row>& rows) override;

protected:
    // Reads on until the spool holds at least `rows` rows or the result has
    // ended; raises the engine's failure.
    virtual void readUpTo(qint64 rows) = 0;

    RowSpool m_spool;
};
