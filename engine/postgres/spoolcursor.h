// The rows of a statement that no cursor can hold (INSERT ... RETURNING, SHOW,
// EXPLAIN): it runs to its end at once, so its effect is done and committed
// like any other statement's, and its rows are read one at a time (libpq's
// single-row mode) into a RowSpool, from which the window reads them.
#pragma once

#include "engine/engineerror.h"
#include "engine/postgres/columns.h"
#include "engine/spool/spooledcursor.h"

class PgLink;

// Whether the rows of result have the columns the statement was described
// with, in number and type. A cursor's rows come from the cursor's own
// declaration, which a table changed meanwhile (a column added or dropped
// by another session) can make differ from the description.
bool pgRowsFit(const PGresult* result, const std::vector<PgColumn>& columns);

// The failure of a result whose rows do not fit its columns.
EDBEngineError pgRowsMismatch(const PGresult* result, const std::vector<PgColumn>& columns);

// Puts row `row` of a result into the spool, each value as pgValue reads it:
// the one way a server's row is spooled, for every PostgreSQL cursor. Raises the
// spool's failure as RowSpool::endRow does (the row is then in the spool all the same).
void spoolPgRow(RowSpool& spool, const PGresult* result, int row, const std::vector<PgColumn>& columns,
                qint64 moneyScale);

// Row `row` of a result as values, each as pgValue reads it.
Row pgRow(const PGresult* result, int row, const std::vector<PgColumn>& columns, qint64 moneyScale);

class PgSpoolCursor : public SpooledCursor {
public:
    PgSpoolCursor(const std::vector<PgColumn>& columns, qint64 moneyScale);

    // Runs the statement and keeps all its rows; raises the server's failure
    // (the statement then did nothing).
    void readAll(PgLink& link, const QByteArray& text);

    const std::vector<ColumnInfo>& columns() override { return m_info; }
    qint64 rowsReadFromEngine() const override { return m_spool.rowCount(); }
    qint64 bytesHeld() const override { return qint64(sizeof(*this)) + m_spool.bytesHeld(); }

private:
    void readUpTo(qint64) override {}   // readAll has kept every row

    std::vector<PgColumn> m_columns;
    std::vector<ColumnInfo> m_info;
    qint64 m_moneyScale;
};
