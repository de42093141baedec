#include "pgfetchcursor.h"

#include "pgerror.h"
#include "pgresults.h"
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
    std::optional<EDatabaseError> spoolFailure;
    try {
        ServerCall call(m_link->report());
        if (!PQsendQuery(connection, command.constData()))
            throw pgError(nullptr, connection);
        PQsetSingleRowMode(connection);
        takePgResults(connection, [&](const PGresult* row) {
            ++got;
            try {
                spoolPgRow(m_spool, row, 0, m_columns, m_moneyScale);
            } catch (const EDatabaseError& e) {
                // The row is kept all the same (RowSpool::endRow), and so
                // are the rest of the batch's: the next attempt writes them.
                if (!spoolFailure)
                    spoolFailure = e;
            }
        });
    } catch (const EDBEngineError& failure) {
        m_rowsTaken += got;
        m_failure = failure;
        throw;
    }
    m_rowsTaken += got;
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
