// Fetches of forward-only results, answered from the rows kept so far.
#include "engine/spool/spooledcursor.h"

#include <algorithm>
#include <limits>

int SpooledCursor::fetch(qint64 first, int count, std::vector<Row>& rows)
{
    if (first < 0 || count <= 0)
        return 0;
    readUpTo(first + count);
    const qint64 available = std::min(first + count, m_spool.rowCount()) - first;
    if (available <= 0)
        return 0;
    Q_ASSERT(available <= count);
    m_spool.read(first, available, rows);
    return int(available);
}

qint64 SpooledCursor::fetchLast(int count, std::vector<Row>& rows)
{
    readUpTo(std::numeric_limits<qint64>::max());
    const qint64 first = std::max<qint64>(0, m_spool.rowCount() - std::max(count, 0));
    m_spool.read(first, m_spool.rowCount() - first, rows);
    return first;
}
