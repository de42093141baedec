/*
 * Carries out edits on the text and keeps the line index in step with them. replace finds the
 * affected lines from the old index, moves and fills the gap, and then writes the touched blocks
 * anew; a text taken over whole is indexed by one scan of both its pieces. Both ways pack line
 * starts through LineBlockWriter. Lookups search for the block first and then finish inside it.
 */
#include "memotext.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Room left free after the text when the storage grows: an eighth of the text,
// so that growing, which copies the text, happens once per so many typed
// characters.
qsizetype spareFor(qsizetype size)
{
    // The eighth counts only past 32768 characters: a text of 80000 gets 10000 bytes of spare
    // room, one of 1000 gets 4096.
    return std::max<qsizetype>(4096, size / 8);
}

}  // namespace

// Collects line starts in order and cuts them into blocks of 64 lines; the
// last block takes a short remainder in, so blocks hold 32 to 127 lines
// (fewer only when all the lines are fewer).
class MemoText::LineBlockWriter {
public:
    LineBlockWriter(std::vector<LineBlock>& into, quint32 firstLine) : m_into(into), m_nextLine(firstLine) {}

    // Starts have to come in rising order, since cut takes the last one minus the first as the
    // block's span. Cutting waits for 128 held starts, so that 64 remain for finish to shape the
    // end with.
    void add(quint32 start)
    {
        m_pending[m_size++] = start;
        if (m_size == kHeld) {
            cut(kLines);
            std::copy(m_pending + kLines, m_pending + kHeld, m_pending);
            m_size -= kLines;
        }
    }
    // Lines added so far, cut into blocks or not yet.
    quint32 added() const { return m_added + quint32(m_size); }
    // Has to follow the last add, or the held starts never reach m_into. With 100 held it cuts 64
    // and then 36; 90 stay together as one block, because a split would leave only 26.
    void finish()
    {
        if (m_size >= kLines + kLines / 2) {
            cut(kLines);
            std::copy(m_pending + kLines, m_pending + m_size, m_pending);
            m_size -= kLines;
        }
        if (m_size > 0)
            cut(m_size);
        m_size = 0;
    }

    static constexpr int kLines = 64;

private:
    static constexpr int kHeld = 2 * kLines;

    void cut(int count)
    {
        LineBlock block;
        block.firstLine = m_nextLine;
        block.firstStart = m_pending[0];
        block.count = quint16(count);
        const quint32 span = m_pending[count - 1] - m_pending[0];
        bool even = true;
        if (count > 1) {
            // An evenly spaced block stores no distances and keeps width 0: empty lines at 10, 11
            // and 12 need just firstStart 10 and stride 1. A single line keeps the default stride
            // of 1, so lineAtOrBefore can still divide by it.
            block.stride = m_pending[1] - m_pending[0];
            for (int k = 2; k < count && even; ++k)
                even = m_pending[k] - m_pending[k - 1] == block.stride;
        }
        if (!even) {
            // Starts rise, so the last distance is the largest and the span alone picks the width:
            // 255 fits one byte, 256 takes two, 65536 takes four.
            block.width = span <= 0xFF ? 1 : span <= 0xFFFF ? 2 : 4;
            block.distances = std::make_unique<quint8[]>(size_t(count - 1) * block.width);
            for (int k = 1; k < count; ++k) {
                const quint32 distance = m_pending[k] - m_pending[0];
                quint8* at = block.distances.get() + size_t(k - 1) * block.width;
                if (block.width == 1)
                    *at = quint8(distance);
                else if (block.width == 2)
                    qToLittleEndian(quint16(distance), at);
                else
                    qToLittleEndian(distance, at);
            }
        }
        m_into.push_back(std::move(block));
        m_nextLine += quint32(count);
        m_added += quint32(count);
    }

    std::vector<LineBlock>& m_into;
    quint32 m_pending[kHeld];
    int m_size = 0;
    quint32 m_nextLine;
    quint32 m_added = 0;
};

quint32 MemoText::LineBlock::start(int k) const
{
    Q_ASSERT(k >= 0 && k < count);
    if (k == 0)
        return firstStart;
    if (width == 0)
        return firstStart + quint32(k) * stride;
    const quint8* at = distances.get() + size_t(k - 1) * width;
    if (width == 1)
        return firstStart + *at;
    if (width == 2)
        return firstStart + qFromLittleEndian<quint16>(at);
    return firstStart + qFromLittleEndian<quint32>(at);
}

int MemoText::LineBlock::lineAtOrBefore(quint32 position) const
{
    Q_ASSERT(position >= firstStart);
    // The minimum keeps positions past the block's last line on that line: with stride 1, 64 lines
    // and a position 500 past firstStart, the answer is 63.
    if (width == 0)
        return int(std::min<quint32>(count - 1, (position - firstStart) / stride));
    int low = 0;   // starts at or before position
    int high = count;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (start(middle) <= position)
            low = middle;
        else
            high = middle;
    }
    return low;
}

MemoText::MemoText()
{
    LineBlockWriter writer(m_blocks, 0);
    writer.add(0);
    writer.finish();
}

MemoText::MemoText(QByteArray storage, qsizetype textFrom)
    : m_storage(std::move(storage)), m_gapStart(0), m_gapEnd(textFrom)
{
    Q_ASSERT(textFrom >= 0 && textFrom <= m_storage.size());
    Q_ASSERT(size() <= Capacity);
    indexLines();
    checkInvariants();
}

QByteArray MemoText::mid(qsizetype position, qsizetype length) const
{
    Q_ASSERT(position >= 0 && length >= 0 && position + length <= size());
    QByteArray out(length, Qt::Uninitialized);
    // The part before the gap is copied first, the rest from behind it. With the gap from 10 to
    // 50, mid(8, 5) takes storage bytes 8 and 9, then 50 to 52.
    const qsizetype before = std::clamp<qsizetype>(m_gapStart - position, 0, length);
    std::memcpy(out.data(), m_storage.constData() + position, size_t(before));
    std::memcpy(out.data() + before, m_storage.constData() + storageIndex(position + before), size_t(length - before));
    return out;
}

qsizetype MemoText::lineLength(int line) const
{
    const qsizetype end = line + 1 < lineCount() ? lineStart(line + 1) - 1 : size();
    return end - lineStart(line);
}

size_t MemoText::blockOfLine(int line) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), quint32(line),
                                        [](quint32 value, const LineBlock& block) { return value < block.firstLine; });
    return size_t(after - m_blocks.begin()) - 1;
}

qsizetype MemoText::lineStart(int line) const
{
    Q_ASSERT(line >= 0 && line < lineCount());
    const LineBlock& block = m_blocks[blockOfLine(line)];
    return block.start(line - int(block.firstLine));
}

// A '\n' still belongs to the line it ends, and position may equal size(), which gives the last
// line.
int MemoText::lineOf(qsizetype position) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), quint32(position),
                                        [](quint32 value, const LineBlock& block) { return value < block.firstStart; });
    const LineBlock& block = *(after - 1);
    return int(block.firstLine) + block.lineAtOrBefore(quint32(position));
}

bool MemoText::equals(QByteArrayView bytes) const
{
    return bytes.size() == size() && head() == bytes.first(m_gapStart) && tail() == bytes.sliced(m_gapStart);
}

// inserted is read again while the blocks are rewritten, after the storage has changed, so it must
// not be a view into this text's own storage.
MemoText::Edit MemoText::replace(qsizetype position, qsizetype removed, QByteArrayView inserted)
{
    Q_ASSERT(position >= 0 && removed >= 0 && position + removed <= size());
    Q_ASSERT(size() - removed + inserted.size() <= Capacity);
    Edit edit;
    edit.position = position;
    edit.removed = removed;
    edit.inserted = inserted.size();
    edit.line = lineOf(position);
    const int lastLine = removed > 0 ? lineOf(position + removed) : edit.line;
    edit.linesRemoved = lastLine - edit.line;

    moveGapTo(position);
    // The removed characters lie right behind the gap now, so widening it drops them without a
    // copy. reserveGap comes after, so that their room counts for the insertion.
    m_gapEnd += removed;
    reserveGap(inserted.size());
    if (!inserted.isEmpty())
        std::memcpy(m_storage.data() + m_gapStart, inserted.data(), size_t(inserted.size()));
    m_gapStart += inserted.size();

    // The blocks holding the edit's lines are written again: their lines up
    // to the edit's, the edit's own breaks, then their lines past it, moved
    // by its length; a short result takes in the next block. Later blocks
    // only move.
    const qint64 shift = inserted.size() - removed;
    const size_t first = blockOfLine(edit.line);
    size_t last = blockOfLine(lastLine);
    std::vector<LineBlock> written;
    LineBlockWriter writer(written, m_blocks[first].firstLine);
    const auto copyBlock = [&](const LineBlock& block) {
        for (int k = 0; k < block.count; ++k) {
            const int line = int(block.firstLine) + k;
            // Starts up to the edit's line lie at or before position and keep their value; those
            // past lastLine lie behind the removed part and move; those between vanish with their
            // breaks.
            if (line <= edit.line)
                writer.add(block.start(k));
            else if (line > lastLine)
                writer.add(quint32(qint64(block.start(k)) + shift));
            if (line == edit.line) {
                for (qsizetype i = 0; i < inserted.size(); ++i)
                    if (inserted[i] == '\n')
                        writer.add(quint32(position + i + 1));
            }
        }
    };
    for (size_t b = first; b <= last; ++b)
        copyBlock(m_blocks[b]);
    while (writer.added() < LineBlockWriter::kLines / 2 && last + 1 < m_blocks.size())
        copyBlock(m_blocks[++last]);
    writer.finish();
    // last may have grown in the loop above, so the old line count is taken only now, from blocks
    // not yet renumbered. Three breaks put in and one taken out give 2.
    const qint64 linesShift = qint64(writer.added()) - qint64(m_blocks[last].firstLine + m_blocks[last].count -
                                                              m_blocks[first].firstLine);
    // Distances and strides count from firstStart, so these two fields are all that has to change.
    for (size_t b = last + 1; b < m_blocks.size(); ++b) {
        m_blocks[b].firstLine = quint32(qint64(m_blocks[b].firstLine) + linesShift);
        m_blocks[b].firstStart = quint32(qint64(m_blocks[b].firstStart) + shift);
    }
    m_blocks.erase(m_blocks.begin() + qsizetype(first), m_blocks.begin() + qsizetype(last) + 1);
    m_blocks.insert(m_blocks.begin() + qsizetype(first), std::make_move_iterator(written.begin()),
                    std::make_move_iterator(written.end()));
    m_lineCount = quint32(qint64(m_lineCount) + linesShift);
    edit.linesInserted = int(linesShift) + edit.linesRemoved;
    checkInvariants();
    return edit;
}

void MemoText::moveGapTo(qsizetype position)
{
    char* data = m_storage.data();
    // Only the characters between the old and the new place cross the gap: going from 10 back to 4
    // moves 6 bytes to just before m_gapEnd. The ranges overlap when the gap is shorter than that,
    // hence memmove.
    if (position < m_gapStart) {
        const qsizetype length = m_gapStart - position;
        std::memmove(data + m_gapEnd - length, data + position, size_t(length));
        m_gapEnd -= length;
        m_gapStart = position;
    } else if (position > m_gapStart) {
        const qsizetype length = position - m_gapStart;
        std::memmove(data + m_gapStart, data + m_gapEnd, size_t(length));
        m_gapStart += length;
        m_gapEnd += length;
    }
}

void MemoText::reserveGap(qsizetype length)
{
    if (m_gapEnd - m_gapStart >= length)
        return;
    const qsizetype after = m_storage.size() - m_gapEnd;
    const qsizetype gap = length + spareFor(size() + length);
    QByteArray grown(m_gapStart + gap + after, Qt::Uninitialized);
    std::memcpy(grown.data(), m_storage.constData(), size_t(m_gapStart));
    std::memcpy(grown.data() + m_gapStart + gap, m_storage.constData() + m_gapEnd, size_t(after));
    m_storage = std::move(grown);
    m_gapEnd = m_gapStart + gap;
}

void MemoText::indexLines()
{
    m_blocks.clear();
    LineBlockWriter writer(m_blocks, 0);
    writer.add(0);
    const auto index = [&writer](QByteArrayView piece, qsizetype firstPosition) {
        const char* begin = piece.data();
        const char* end = begin + piece.size();
        for (const char* at = begin; at < end;) {
            const void* found = std::memchr(at, '\n', size_t(end - at));
            if (!found)
                break;
            const char* lineBreak = static_cast<const char*>(found);
            // The tail's characters count on from m_gapStart, as the gap itself holds none. A text
            // ending in '\n' gets a last, empty line that starts at size().
            writer.add(quint32(firstPosition + (lineBreak - begin) + 1));
            at = lineBreak + 1;
        }
    };
    index(head(), 0);
    index(tail(), m_gapStart);
    writer.finish();
    m_lineCount = writer.added();
    m_blocks.shrink_to_fit();
}

void MemoText::checkInvariants() const
{
    Q_ASSERT(0 <= m_gapStart && m_gapStart <= m_gapEnd && m_gapEnd <= m_storage.size());
    Q_ASSERT(!m_blocks.empty() && m_blocks.front().firstLine == 0 && m_blocks.front().firstStart == 0);
    Q_ASSERT(m_blocks.back().firstLine + m_blocks.back().count == m_lineCount);
    Q_ASSERT(lineStart(lineCount() - 1) <= size());
    Q_ASSERT(lineCount() == 1 || at(lineStart(lineCount() - 1) - 1) == '\n');
    Q_ASSERT(size() <= Capacity);
}

char* MemoText::foldLineBreaks(char* begin, char* end, bool& pendingCr)
{
    // An empty piece leaves pendingCr alone, so a CR can still meet its LF in a later piece.
    if (begin == end)
        return end;
    // Each step writes no more than it has read, so out never overtakes in and the folding works
    // in place.
    char* out = begin;
    const char* in = begin;
    if (pendingCr && in < end && *in == '\n')
        ++in;
    pendingCr = false;
    while (in < end) {
        const char c = *in++;
        if (c == '\r') {
            *out++ = '\n';
            // The CR has already given its '\n'; the flag only makes the next piece drop a leading
            // LF. The pieces "a\r" and "\nb" become "a\n" and "b".
            if (in == end)
                pendingCr = true;
            else if (*in == '\n')
                ++in;
        } else {
            *out++ = c;
        }
    }
    return out;
}
