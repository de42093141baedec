#include "pgfetchcursor.h"

#include "pgerror.h"
#include "pgspoolcursor.h"

#include <algorithm>
#include <limits>

PgFetchCursor::PgFetchCursor(std::shared_ptr<PgLink> link, QByteArray name, const std::vector<PgColumn>& columns,
                             qint64 moneyScale, bool ownTransaction)
    : m_link(std::move(link)), m_name(std::move(name)), m_columns(columns), m_moneyScale(moneyScale),
      m_ownTransaction(ownTransaction)
{
    for (const PgColumn& column : m_columns)
        m_info.push_back(column.info);
}

PgFetchCursor::~PgFetchCursor()
{
    // Ending the transaction closes the cursor with it; within the user's own
    // transaction only the cursor is closed. After a failure COMMIT rolls back.
    if (m_open)
        m_link->execQuietly(m_ownTransaction ? QByteArray("COMMIT") : "CLOSE " + m_name);
}

int PgFetchCursor::fetch(qint64 first, int count, std::vector<Row>& rows)
{
    if (first < 0 || count <= 0)
        return 0;
    readUpTo(first + count);
    const qint64 available = std::min(first + count, m_spool.rowCount()) - first;
    if (available <= 0)
        return 0;
    m_spool.read(first, available, rows);
    return int(available);
}

qint64 PgFetchCursor::fetchLast(int count, std::vector<Row>& rows)
{
    readUpTo(std::numeric_limits<qint64>::max());
    const qint64 first = std::max<qint64>(0, m_spool.rowCount() - std::max(count, 0));
    m_spool.read(first, m_spool.rowCount() - first, rows);
    return first;
}

// Takes rows until the spool holds `rows` of them or the result has ended,
// asking the server for no row beyond `rows`.
void PgFetchCursor::readUpTo(qint64 rows)
{
    while (m_rowsTaken < rows && !m_ended) {
        if (m_failure)
            throw *m_failure;
        fetchBatch(std::min(rows - m_rowsTaken, batchRows()));
    }
    Q_ASSERT(m_rowsTaken == m_spool.rowCount());
    if (m_ended)
        finish();
}

qint64 PgFetchCursor::batchRows() const
{
    if (m_rowsTaken == 0)
        return 1000;
    const qint64 rowBytes = std::max<qint64>(1, m_spool.bytesKept() / m_rowsTaken);
    return std::clamp<qint64>(kBatchBytes / rowBytes, 1, 100000);
}

void PgFetchCursor::fetchBatch(qint64 count)
{
    Q_ASSERT(!m_ended && !m_failure && count > 0);
    PGconn* connection = m_link->handle();
    const QByteArray command = "FETCH FORWARD " + QByteArray::number(count) + " FROM " + m_name;
    qint64 got = 0;
    PgResult failure;
    std::optional<EDatabaseError> spoolFailure;
    {
        ServerCall call(m_link->report());
        if (!PQsendQuery(connection, command.constData())) {
            m_failure = pgError(nullptr, connection);
            throw *m_failure;
        }
        PQsetSingleRowMode(connection);
        // Every result is taken, also after a failure, so that the connection
        // is ready for the next command.
        while (PGresult* next = PQgetResult(connection)) {
            PgResult result(next);
            const ExecStatusType status = PQresultStatus(next);
            if (status == PGRES_SINGLE_TUPLE) {
                ++got;
                try {
                    spoolPgRow(m_spool, next, 0, m_columns, m_moneyScale);
                } catch (const EDatabaseError& e) {
                    // The row is kept all the same (RowSpool::endRow), and so
                    // are the rest of the batch's: the next attempt writes them.
                    if (!spoolFailure)
                        spoolFailure = e;
                }
            } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && !failure) {
                failure = std::move(result);
            }
        }
    }
    m_rowsTaken += got;
    if (failure) {
        m_failure = pgError(failure.get(), connection);
        throw *m_failure;
    }
    m_ended = got < count;
    if (spoolFailure)
        throw *spoolFailure;
}

void PgFetchCursor::finish()
{
    if (!m_open)
        return;
    m_open = false;
    // What the query's functions wrote is committed here, as at any other end
    // of the result; a failure to commit is the result's failure.
    m_link->exec(m_ownTransaction ? QByteArray("COMMIT") : "CLOSE " + m_name);
}
