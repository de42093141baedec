// The rows of a query, read forward only through a NO SCROLL cursor on the
// server and kept in a RowSpool, from which any row is read again. The server
// evaluates each row of the result once: volatile functions in the query
// (nextval, random, a function that writes) give every row the values it
// showed first, however the result is browsed, and do their work once a row.
#pragma once

#include "engineerror.h"
#include "pgcolumns.h"
#include "pglink.h"
#include "spooledcursor.h"

#include <optional>

// Invariants: rows are taken from the server in order, each once, and only
// up to the last one asked for (or the end of a FETCH that a stop left under
// way: its rest is taken by the next read, or before the connection's next
// command); every row taken is in the spool; the server's cursor is open
// until its last row has been taken. Once the result
// has ended, the cursor is closed on the server and the transaction it began
// is committed, so a result read to its end holds nothing on the server (no
// snapshot, no locks) while it is browsed.
// fetchLast reads the rest of the result: going back to any row afterwards
// needs the server no more.
class PgFetchCursor : public SpooledCursor {
public:
    // name is a cursor declared on link: in a transaction of its own when
    // ownTransaction (committed as the result ends or the cursor closes),
    // otherwise in the user's, which is left open.
    PgFetchCursor(std::shared_ptr<PgLink> link, QByteArray name, const std::vector<PgColumn>& columns,
                  qint64 moneyScale, bool ownTransaction);
    ~PgFetchCursor() override;

    const std::vector<ColumnInfo>& columns() override { return m_info; }
    qint64 rowsReadFromEngine() const override { return m_rowsTaken; }
    qint64 bytesHeld() const override { return qint64(sizeof(*this)) + m_spool.bytesHeld(); }

    // One FETCH asks for about this many bytes of rows at most (judged by the
    // rows kept so far), so that the rows a full disk leaves in the spool's
    // memory stay few; the server sends them as it makes them (libpq's
    // single-row mode), while the program keeps the ones before.
    static constexpr qint64 kBatchBytes = 4 << 20;

private:
    void readUpTo(qint64 rows) override;
    qint64 batchRows() const;
    void fetchBatch(qint64 count);
    void takeFetch();
    void endFetch();
    void settleFetch(bool keepRows);
    void keepRow(const PGresult* row);
    void finish();

    std::shared_ptr<PgLink> m_link;
    QByteArray m_name;
    std::vector<PgColumn> m_columns;
    std::vector<ColumnInfo> m_info;
    qint64 m_moneyScale;
    bool m_ownTransaction;
    bool m_open = true;       // the server's cursor (and the transaction it began) is open
    bool m_ended = false;     // the server has given its last row
    qint64 m_rowsTaken = 0;   // rows the server has given, all in the spool
    // The FETCH sent last: whether its rows are still under way, how many it
    // asked for and how many have come.
    bool m_inFlight = false;
    qint64 m_asked = 0;
    qint64 m_got = 0;
    std::optional<EDatabaseError> m_spoolFailure;
    // A failure of the server's cursor: its transaction is aborted or the
    // connection is gone, so every later read from the server reports it again.
    std::optional<EDBEngineError> m_failure;
};
