/*
 * Measures the lines of a MemoText and turns columns into x and back. Chunks of the text with
 * summed advances let walk cross long lines quickly, and groups of lines with their greatest width
 * spare widest from measuring the whole text. reset builds both and keeps the address of the
 * advances, so it has to come first and they have to stay alive. update has to follow each edit,
 * with the text already changed; it mends the chunks before the groups, because measuring a line
 * reads the chunks.
 */
#include "memowidths.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Calls visit(bytes, length, position of the first) for the text's characters
// [from, to), in at most two pieces, one each side of the storage's gap;
// stops, returning false, once visit does.
template <typename Visit>
bool visitBytes(const MemoText& text, qsizetype from, qsizetype to, Visit visit)
{
    // The first piece ends at the gap at the latest, and the second begins there if from lies
    // before it: with the gap at 10, the range 8 to 15 gives 2 characters and then 5.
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

// Collects line widths in order into groups of 64 lines; the last group takes
// a short remainder in, so groups hold 32 to 127 lines (fewer only when all
// the lines are fewer).
class MemoWidths::LineGroupWriter {
public:
    LineGroupWriter(std::vector<LineGroup>& into, int firstLine) : m_into(into), m_firstLine(firstLine) {}

    void add(float width)
    {
        // A full group is closed only when a further line arrives, and then waits in m_pending so
        // that finish can still widen it. After 74 lines m_pending covers the first 64 and m_size
        // is 10.
        if (m_size == kLines) {
            if (m_pending)
                m_into.push_back(*m_pending);
            m_pending = LineGroup{m_firstLine + m_added - kLines, m_widest};
            m_size = 0;
            m_widest = 0;
        }
        m_widest = std::max(m_widest, width);
        ++m_size;
        ++m_added;
    }
    int added() const { return m_added; }
    void finish()
    {
        // Those 74 lines end as one group, while 100 lines give groups of 64 and 36. Taking in the
        // remainder changes only widest, as firstLine stays.
        if (m_pending && m_size < kLines / 2) {
            m_pending->widest = std::max(m_pending->widest, m_widest);
            m_into.push_back(*m_pending);
        } else {
            if (m_pending)
                m_into.push_back(*m_pending);
            if (m_size > 0)
                m_into.push_back(LineGroup{m_firstLine + m_added - m_size, m_widest});
        }
        m_pending.reset();
        m_size = 0;
    }

    static constexpr int kLines = 64;

private:
    std::vector<LineGroup>& m_into;
    std::optional<LineGroup> m_pending;   // a whole group, held back for a short remainder
    int m_firstLine;
    int m_size = 0;                       // lines since the pending group
    float m_widest = 0;
    int m_added = 0;
};

size_t MemoWidths::groupOfLine(int line) const
{
    const auto after = std::upper_bound(m_groups.begin(), m_groups.end(), line,
                                        [](int value, const LineGroup& group) { return value < group.firstLine; });
    return size_t(after - m_groups.begin()) - 1;
}

MemoWidths::ChunkSum MemoWidths::measureChunk(const MemoText& text, qsizetype from, qsizetype to) const
{
    ChunkSum sum;
    // into points at the part being summed, before or after the first tab, and receives x once at
    // the end; without a tab the whole width lands in before.
    double* into = &sum.before;
    double x = 0;
    visitBytes(text, from, to, [&](const char* bytes, qsizetype length, qsizetype) {
        for (qsizetype i = 0; i < length; ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (byte == '\n') {
                // The mark is enough here: walk applies the sums only of chunks that lie inside
                // one line, so those of a chunk with a break go unused.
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

// Replaces the chunks from first up to but not including last by new ones over [from, to), given
// in the text's present positions. Starts and sums are matched by index, so both vectors change
// alike.
void MemoWidths::rechunk(const MemoText& text, qsizetype from, qsizetype to, size_t first, size_t last)
{
    // Pieces of kChunk; a short remainder joins the piece before it.
    qsizetype pieces = (to - from + kChunk - 1) / kChunk;
    // For 2.3 chunks of text the rounding up gives 3 pieces and this makes it 2, the last one 1.3
    // long; 2.7 chunks keep 3. An empty range gives no pieces, so an empty text has no chunks.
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

// Goes over columns characters from the line's start and stops before the first one whose right
// edge, or with nearest whose middle, lies past limit. The result is that character's position and
// the x before it, or the range's end and full width if nothing stopped it.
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
                // For a character from 10 to 20, a limit of 14 stops before it either way; 16
                // stops there too without nearest, but with nearest goes on to the closer edge at
                // 20.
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
    // The first such chunk may begin past the line's start; direct covers the characters up to it,
    // and in later rounds that stretch is empty. The bound keeps out a chunk that reaches past the
    // range.
    for (; chunk < m_chunkStarts.size() && chunkEnd(text, chunk) <= end; ++chunk) {
        if (!direct(at, m_chunkStarts[chunk]))
            return {stopAt, x};
        const ChunkSum& sum = m_chunks[chunk];
        Q_ASSERT(!sum.lineBreak);
        const double next = advanceChunk(sum, x);
        // The limit falls within this chunk, so its characters are tried singly. With nearest it
        // may lie in the right half of the last one; direct then does not stop but has carried x
        // to the chunk's end, and the search goes on.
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
    // No width exceeds infinity, so walk never stops early here.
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
    // Every line measured in one pass over the text, character by character.
    m_groups.clear();
    LineGroupWriter writer(m_groups, 0);
    double x = 0;
    visitBytes(text, 0, text.size(), [&](const char* bytes, qsizetype length, qsizetype) {
        for (qsizetype i = 0; i < length; ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (byte == '\n') {
                writer.add(float(x));
                x = 0;
            } else {
                x = byte == '\t' ? CharAdvances::afterTab(x) : x + m_advances->ofByte(byte);
            }
        }
        return true;
    });
    // The last line has no break to trigger its add; through this an empty text also gets its one
    // line, of width 0.
    writer.add(float(x));
    writer.finish();
    m_groups.shrink_to_fit();
    m_lineCount = text.lineCount();
    Q_ASSERT(writer.added() == m_lineCount);
    m_widestKnown = false;
}

void MemoWidths::update(const MemoText& text, const MemoText::Edit& edit)
{
    // The chunks the edit touched are cut and measured again; those after it
    // only move.
    const qsizetype shift = edit.inserted - edit.removed;
    // The text is already edited while the chunk starts still hold old positions, so the old size
    // is worked back from the shift.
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
        // The last removed character decides, not the one after it, so a removal that ends where a
        // chunk ends does not count the next chunk as touched.
        last = (edit.removed > 0 ? holding(edit.position + edit.removed - 1) : first) + 1;
        // What is left short takes in the next chunk, so chunks do not dwindle.
        if (oldEnd(last - 1) + shift - m_chunkStarts[first] < kChunk && last < m_chunkStarts.size())
            ++last;
    }
    const qsizetype from = m_chunkStarts.empty() ? 0 : m_chunkStarts[first];
    // Has to be read before the loop below moves the starts, or shift would count twice.
    const qsizetype to = (m_chunkStarts.empty() ? oldSize : oldEnd(last - 1)) + shift;
    for (size_t chunk = last; chunk < m_chunkStarts.size(); ++chunk)
        m_chunkStarts[chunk] += shift;
    rechunk(text, from, to, first, last);

    // The groups holding the edit's lines are measured and written again; a
    // short result takes in the next group. Later groups only move.
    const int linesShift = edit.linesInserted - edit.linesRemoved;
    const size_t firstGroup = groupOfLine(edit.line);
    size_t lastGroup = groupOfLine(edit.line + edit.linesRemoved);
    const int firstLine = m_groups[firstGroup].firstLine;
    // The groups and m_lineCount are still those from before the edit, hence the added shift; they
    // may change only after the lines have been measured.
    const auto newEnd = [&](size_t group) { return groupEnd(group, m_lineCount) + linesShift; };
    while (newEnd(lastGroup) - firstLine < LineGroupWriter::kLines / 2 && lastGroup + 1 < m_groups.size())
        ++lastGroup;
    const float widestBefore = m_widestKnown ? m_groups[m_widestGroup].widest : 0;
    std::vector<LineGroup> written;
    LineGroupWriter writer(written, firstLine);
    for (int line = firstLine; line < newEnd(lastGroup); ++line)
        writer.add(measureLine(text, line));
    writer.finish();
    for (size_t group = lastGroup + 1; group < m_groups.size(); ++group)
        m_groups[group].firstLine += linesShift;
    m_groups.erase(m_groups.begin() + qsizetype(firstGroup), m_groups.begin() + qsizetype(lastGroup) + 1);
    m_groups.insert(m_groups.begin() + qsizetype(firstGroup), written.begin(), written.end());
    m_lineCount = text.lineCount();
    Q_ASSERT(m_groups.back().firstLine < m_lineCount);

    if (!m_widestKnown)
        return;
    const size_t writtenEnd = firstGroup + written.size();
    // An index behind the rewritten groups moves by the change in their number: with group 3
    // rewritten as two groups, 5 becomes 5 - 4 + 5 = 6.
    if (m_widestGroup > lastGroup)
        m_widestGroup = m_widestGroup - (lastGroup + 1) + writtenEnd;
    else if (m_widestGroup >= firstGroup)
        m_widestGroup = firstGroup;   // written again: known only if a written group is as wide
    for (size_t group = firstGroup; group < writtenEnd; ++group)
        if (m_groups[group].widest >= m_groups[m_widestGroup].widest)
            m_widestGroup = group;
    // Groups not rewritten are at most widestBefore wide. If the widest shrank from 500 to 300,
    // another of 450 may now lead, so widest() has to search again.
    m_widestKnown = m_groups[m_widestGroup].widest >= widestBefore;
}

double MemoWidths::widest(const MemoText& text) const
{
    if (!m_widestKnown) {
        m_widestGroup = size_t(std::max_element(m_groups.begin(), m_groups.end(),
                                                [](const LineGroup& a, const LineGroup& b) {
                                                    return a.widest < b.widest;
                                                }) -
                               m_groups.begin());
        m_widestKnown = true;
    }
    // Groups keep their width as float, so the lines of the widest one are measured again to give
    // the result in double.
    double widest = 0;
    for (int line = m_groups[m_widestGroup].firstLine; line < groupEnd(m_widestGroup, m_lineCount); ++line)
        widest = std::max(widest, x(text, line, text.lineLength(line)));
    return widest;
}
