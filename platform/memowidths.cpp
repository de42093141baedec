#include "memowidths.h"

#include <algorithm>
#include <limits>

namespace {

// Calls visit(bytes, length, position of the first) for the text's characters
// [from, to), in at most two pieces, one each side of the storage's gap;
// stops, returning false, once visit does.
template <typename Visit>
bool visitBytes(const MemoText& text, qsizetype from, qsizetype to, Visit visit)
{
    const qsizetype gap = text.gapStart();
    if (from < gap && !visit(text.storage() + from, std::min(to, gap) - from, from))
        return false;
    if (to > gap) {
        const qsizetype start = std::max(from, gap);
        return visit(text.storage() + text.storageIndex(start), to - start, start);
    }
    return true;
}

}  // namespace

MemoWidths::ChunkSum MemoWidths::measureChunk(const MemoText& text, qsizetype from, qsizetype to) const
{
    ChunkSum sum;
    double* into = &sum.before;
    double x = 0;
    visitBytes(text, from, to, [&](const char* bytes, qsizetype length, qsizetype) {
        for (qsizetype i = 0; i < length; ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (byte == '\n') {
                sum.lineBreak = true;
            } else if (byte == '\t') {
                if (!sum.tab) {
                    // From the first tab on, stops hold whatever came before.
                    sum.tab = true;
                    sum.before = x;
                    into = &sum.after;
                    x = 0;
                } else {
                    x = CharAdvances::afterTab(x);
                }
            } else {
                x += m_advances->ofByte(byte);
            }
        }
        return true;
    });
    *into = x;
    return sum;
}

void MemoWidths::rechunk(const MemoText& text, qsizetype from, qsizetype to, size_t first, size_t last)
{
    // Pieces of kChunk; a short remainder joins the piece before it.
    qsizetype pieces = (to - from + kChunk - 1) / kChunk;
    if (pieces > 1 && (to - from) % kChunk != 0 && (to - from) % kChunk < kChunk / 2)
        --pieces;
    std::vector<qsizetype> starts;
    std::vector<ChunkSum> sums;
    starts.reserve(size_t(pieces));
    sums.reserve(size_t(pieces));
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        const qsizetype start = from + piece * kChunk;
        const qsizetype end = piece + 1 == pieces ? to : start + kChunk;
        starts.push_back(start);
        sums.push_back(measureChunk(text, start, end));
    }
    m_chunkStarts.erase(m_chunkStarts.begin() + qsizetype(first), m_chunkStarts.begin() + qsizetype(last));
    m_chunkStarts.insert(m_chunkStarts.begin() + qsizetype(first), starts.begin(), starts.end());
    m_chunks.erase(m_chunks.begin() + qsizetype(first), m_chunks.begin() + qsizetype(last));
    m_chunks.insert(m_chunks.begin() + qsizetype(first), sums.begin(), sums.end());
    Q_ASSERT(m_chunks.size() == m_chunkStarts.size());
    Q_ASSERT(m_chunkStarts.empty() || m_chunkStarts.front() == 0);
    Q_ASSERT(m_chunkStarts.empty() || m_chunkStarts.back() < text.size());
}

MemoWidths::Stop MemoWidths::walk(const MemoText& text, int line, qsizetype columns, double limit, bool nearest) const
{
    const qsizetype start = text.lineStart(line);
    const qsizetype end = start + columns;
    double x = 0;
    qsizetype stopAt = end;

    // Characters one by one; false once stopped.
    const auto direct = [&](qsizetype from, qsizetype to) {
        return visitBytes(text, from, to, [&](const char* bytes, qsizetype length, qsizetype position) {
            for (qsizetype i = 0; i < length; ++i) {
                const unsigned char byte = static_cast<unsigned char>(bytes[i]);
                const double next = byte == '\t' ? CharAdvances::afterTab(x) : x + m_advances->ofByte(byte);
                if (limit < (nearest ? (x + next) / 2 : next)) {
                    stopAt = position + i;
                    return false;
                }
                x = next;
            }
            return true;
        });
    };

    // Whole chunks inside the line by their sums, the rest one by one.
    size_t chunk = size_t(std::lower_bound(m_chunkStarts.begin(), m_chunkStarts.end(), start) - m_chunkStarts.begin());
    qsizetype at = start;
    for (; chunk < m_chunkStarts.size() && chunkEnd(text, chunk) <= end; ++chunk) {
        if (!direct(at, m_chunkStarts[chunk]))
            return {stopAt, x};
        const ChunkSum& sum = m_chunks[chunk];
        Q_ASSERT(!sum.lineBreak);
        const double next = advanceChunk(sum, x);
        if (limit < next) {
            if (!direct(m_chunkStarts[chunk], chunkEnd(text, chunk)))
                return {stopAt, x};
        } else {
            x = next;
        }
        at = chunkEnd(text, chunk);
    }
    direct(at, end);
    return {stopAt, x};
}

double MemoWidths::x(const MemoText& text, int line, qsizetype column) const
{
    return walk(text, line, column, std::numeric_limits<double>::infinity(), false).x;
}

qsizetype MemoWidths::column(const MemoText& text, int line, double x, bool nearest) const
{
    return walk(text, line, text.lineLength(line), x, nearest).position - text.lineStart(line);
}

float MemoWidths::measureLine(const MemoText& text, int line) const
{
    return float(x(text, line, text.lineLength(line)));
}

void MemoWidths::reset(const MemoText& text, const CharAdvances& advances)
{
    m_advances = &advances;
    m_chunkStarts.clear();
    m_chunks.clear();
    rechunk(text, 0, text.size(), 0, 0);
    m_lineWidths.resize(size_t(text.lineCount()));
    for (int line = 0; line < text.lineCount(); ++line)
        m_lineWidths[size_t(line)] = measureLine(text, line);
    m_widestKnown = false;
}

void MemoWidths::update(const MemoText& text, const MemoText::Edit& edit)
{
    // The chunks the edit touched are cut and measured again; those after it
    // only move.
    const qsizetype shift = edit.inserted - edit.removed;
    const qsizetype oldSize = text.size() - shift;
    const auto oldEnd = [&](size_t chunk) {
        return chunk + 1 < m_chunkStarts.size() ? m_chunkStarts[chunk + 1] : oldSize;
    };
    size_t first = 0;
    size_t last = m_chunkStarts.size();   // one past the last touched
    if (!m_chunkStarts.empty()) {
        const auto holding = [&](qsizetype position) {
            return size_t(std::upper_bound(m_chunkStarts.begin(), m_chunkStarts.end(), position) -
                          m_chunkStarts.begin()) - 1;
        };
        first = holding(edit.position);
        last = (edit.removed > 0 ? holding(edit.position + edit.removed - 1) : first) + 1;
        // What is left short takes in the next chunk, so chunks do not dwindle.
        if (oldEnd(last - 1) + shift - m_chunkStarts[first] < kChunk && last < m_chunkStarts.size())
            ++last;
    }
    const qsizetype from = m_chunkStarts.empty() ? 0 : m_chunkStarts[first];
    const qsizetype to = (m_chunkStarts.empty() ? oldSize : oldEnd(last - 1)) + shift;
    for (size_t chunk = last; chunk < m_chunkStarts.size(); ++chunk)
        m_chunkStarts[chunk] += shift;
    rechunk(text, from, to, first, last);

    const float widestBefore = m_widestKnown ? m_lineWidths[size_t(m_widestLine)] : 0;
    const auto firstGone = m_lineWidths.begin() + edit.line + 1;
    m_lineWidths.erase(firstGone, firstGone + edit.linesRemoved);
    m_lineWidths.insert(m_lineWidths.begin() + edit.line + 1, size_t(edit.linesInserted), 0.0f);
    const int lastChanged = edit.line + edit.linesInserted;
    for (int line = edit.line; line <= lastChanged; ++line)
        m_lineWidths[size_t(line)] = measureLine(text, line);
    Q_ASSERT(int(m_lineWidths.size()) == text.lineCount());

    if (!m_widestKnown)
        return;
    if (m_widestLine > edit.line + edit.linesRemoved)
        m_widestLine += edit.linesInserted - edit.linesRemoved;
    else if (m_widestLine >= edit.line)
        m_widestLine = edit.line;   // changed or gone: known only if a changed line is as wide
    for (int line = edit.line; line <= lastChanged; ++line)
        if (m_lineWidths[size_t(line)] >= m_lineWidths[size_t(m_widestLine)])
            m_widestLine = line;
    m_widestKnown = m_lineWidths[size_t(m_widestLine)] >= widestBefore;
}

double MemoWidths::widest(const MemoText& text) const
{
    if (!m_widestKnown) {
        m_widestLine = int(std::max_element(m_lineWidths.begin(), m_lineWidths.end()) - m_lineWidths.begin());
        m_widestKnown = true;
    }
    return x(text, m_widestLine, text.lineLength(m_widestLine));
}
