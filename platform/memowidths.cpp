#include "memowidths.h"

#include <algorithm>
#include <limits>

double MemoWidths::advanceBytes(const char* from, const char* to, double x) const
{
    for (const char* at = from; at < to; ++at) {
        const unsigned char b = static_cast<unsigned char>(*at);
        x = b == '\t' ? CharAdvances::afterTab(x) : x + m_advances->ofByte(b);
    }
    return x;
}

void MemoWidths::measureChunks(const MemoText& text, qsizetype storageFrom, qsizetype storageTo)
{
    const char* storage = text.storage();
    const qsizetype first = storageFrom / kChunk;
    const qsizetype last = std::min<qsizetype>(qsizetype(m_chunks.size()), (storageTo + kChunk - 1) / kChunk);
    for (qsizetype c = first; c < last; ++c) {
        ChunkSum sum;
        // The chunk's bytes outside the gap: before it and after it.
        const qsizetype begin = c * kChunk;
        const qsizetype end = std::min(begin + kChunk, text.storageSize());
        const qsizetype pieces[2][2] = {{begin, std::min(end, text.gapStart())},
                                        {std::max(begin, text.gapEnd()), end}};
        double* into = &sum.before;
        double x = 0;
        for (const auto& piece : pieces) {
            for (qsizetype b = piece[0]; b < piece[1]; ++b) {
                const unsigned char byte = static_cast<unsigned char>(storage[b]);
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
        }
        *into = x;
        m_chunks[size_t(c)] = sum;
    }
}

MemoWidths::Stop MemoWidths::walk(const MemoText& text, int line, qsizetype columns, double limit, bool nearest) const
{
    const char* storage = text.storage();
    const qsizetype start = text.lineStart(line);
    const qsizetype end = start + columns;
    const qsizetype gap = text.gapEnd() - text.gapStart();
    double x = 0;
    bool stopped = false;
    qsizetype stopAt = 0;

    // Characters one by one from storage index from to to; false once stopped.
    const auto direct = [&](qsizetype from, qsizetype to) {
        for (qsizetype b = from; b < to; ++b) {
            const unsigned char byte = static_cast<unsigned char>(storage[b]);
            const double next = byte == '\t' ? CharAdvances::afterTab(x) : x + m_advances->ofByte(byte);
            if (limit < (nearest ? (x + next) / 2 : next)) {
                stopped = true;
                stopAt = b;
                return false;
            }
            x = next;
        }
        return true;
    };
    // A stretch of storage without the gap: whole chunks by their sums.
    const auto stretch = [&](qsizetype from, qsizetype to) {
        const qsizetype firstWhole = (from + kChunk - 1) / kChunk * kChunk;
        const qsizetype lastWhole = to / kChunk * kChunk;
        if (lastWhole - firstWhole < kChunk)
            return direct(from, to);
        if (!direct(from, firstWhole))
            return false;
        for (qsizetype c = firstWhole; c < lastWhole; c += kChunk) {
            const ChunkSum& sum = m_chunks[size_t(c / kChunk)];
            Q_ASSERT(!sum.lineBreak);
            const double next = advanceChunk(sum, x);
            if (limit < next) {
                if (!direct(c, c + kChunk))
                    return false;
            } else {
                x = next;
            }
        }
        return direct(lastWhole, to);
    };

    if (start < text.gapStart() && !stretch(start, std::min(end, text.gapStart())))
        return {stopAt, x};
    if (end > text.gapStart() && !stretch(std::max(start, text.gapStart()) + gap, end + gap))
        return {stopAt - gap, x};
    Q_ASSERT(!stopped);
    return {end, x};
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
    m_chunks.assign(size_t((text.storageSize() + kChunk - 1) / kChunk), ChunkSum());
    measureChunks(text, 0, text.storageSize());
    m_lineWidths.resize(size_t(text.lineCount()));
    for (int line = 0; line < text.lineCount(); ++line)
        m_lineWidths[size_t(line)] = measureLine(text, line);
    m_widestKnown = false;
}

void MemoWidths::update(const MemoText& text, const MemoText::Edit& edit)
{
    if (edit.reallocated) {
        m_chunks.assign(size_t((text.storageSize() + kChunk - 1) / kChunk), ChunkSum());
        measureChunks(text, 0, text.storageSize());
    } else {
        measureChunks(text, edit.storageFrom, edit.storageTo);
    }

    const float widestBefore = m_widestKnown ? m_lineWidths[size_t(m_widestLine)] : 0;
    const auto first = m_lineWidths.begin() + edit.line + 1;
    m_lineWidths.erase(first, first + edit.linesRemoved);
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
