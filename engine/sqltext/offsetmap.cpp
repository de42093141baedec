#include "engine/sqltext/offsetmap.h"

#include <algorithm>

void OffsetMap::copy(qsizetype from, qsizetype length)
{
    m_used = true;
    if (length <= 0)
        return;
    if (!m_stretches.empty()) {
        Stretch& last = m_stretches.back();
        if (last.copied && last.source + last.length == from) {
            last.length += length;
            last.sourceLength += length;
            m_size += length;
            m_sourceEnd = std::max(m_sourceEnd, from + length);
            return;
        }
    }
    m_stretches.push_back({m_size, from, length, length, true});
    m_size += length;
    m_sourceEnd = std::max(m_sourceEnd, from + length);
}

void OffsetMap::replace(qsizetype from, qsizetype sourceLength, qsizetype length)
{
    m_used = true;
    // An empty replacement still marks its place: a later place that falls
    // right after it lands on the next stretch, which starts there.
    m_stretches.push_back({m_size, from, length, sourceLength, false});
    m_size += length;
    m_sourceEnd = std::max(m_sourceEnd, from + sourceLength);
}

OffsetMap::Origin OffsetMap::originOf(qsizetype position) const
{
    if (!m_used)
        return {position, 0};
    if (position >= m_size)
        return {m_sourceEnd, 0};
    position = std::max<qsizetype>(0, position);
    // The last stretch that starts at or before position and holds it.
    auto after = std::upper_bound(m_stretches.begin(), m_stretches.end(), position,
                                  [](qsizetype p, const Stretch& s) { return p < s.target; });
    while (after != m_stretches.begin()) {
        const Stretch& stretch = *--after;
        if (stretch.length == 0)
            continue;
        if (position >= stretch.target + stretch.length)
            break;
        if (stretch.copied)
            return {stretch.source + (position - stretch.target), 0};
        return {stretch.source, stretch.sourceLength};
    }
    return {0, 0};
}
