#include "pgfetchcursor.h"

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
    readUpTo(first + count, kMoveBatch);
    const qint64 available = std::min(first + count, m_spool.rowCount()) - first;
    if (available <= 0)
        return 0;
    m_spool.read(first, available, rows);
    return int(available);
}

qint64 PgFetchCursor::fetchLast(int count, std::vector<Row>& rows)
{
    readUpTo(std::numeric_limits<qint64>::max(), kEndBatch);
    const qint64 first = std::max<qint64>(0, m_spool.rowCount() - std::max(count, 0));
    m_spool.read(first, m_spool.rowCount() - first, rows);
    return first;
}

// Takes rows until the spool holds `rows` of them or the result has ended,
// asking the server for no row beyond `rows`.
void PgFetchCursor::readUpTo(qint64 rows, qint64 batch)
{
    while (m_spool.rowCount() < rows) {
        if (m_pending) {
            keepPending();
            continue;
        }
        if (m_ended)
            break;
        if (m_failure)
            throw *m_failure;
        fetchBatch(std::min(rows - m_spool.rowCount(), batch));
    }
    if (m_ended && !m_pending)
        finish();
}

void PgFetchCursor::fetchBatch(qint64 count)
{
    Q_ASSERT(!m_pending && !m_ended && count > 0);
    try {
        m_pending = m_link->exec("FETCH FORWARD " + QByteArray::number(count) + " FROM " + m_name);
    } catch (const EDBEngineError& failure) {
        m_failure = failure;
        throw;
    }
    m_pendingRow = 0;
    const int got = PQntuples(m_pending.get());
    m_rowsTaken += got;
    m_ended = got < count;
}

void PgFetchCursor::keepPending()
{
    const int count = PQntuples(m_pending.get());
    while (m_pendingRow < count) {
        // Counted first: a row whose spooling raises is kept all the same
        // (RowSpool::endRow), and the next attempt goes on after it.
        const int row = m_pendingRow++;
        spoolPgRow(m_spool, m_pending.get(), row, m_columns, m_moneyScale);
    }
    m_pending.reset();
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
