// Where each character of the editor's text stands across its line, and how
// wide each line is, at a cost bounded by what is looked at, not by how long
// the line is: the text is measured in chunks of a few thousand characters,
// each chunk's sum kept, and an edit measures again only the chunks it
// touched (what moves in the storage's gap is not measured again); a place
// in a line is found through the sums of the whole chunks before it and the
// characters around it.
//
// Lines are kept in groups of consecutive lines with the widest width of each,
// not a width per line: a text of empty lines costs a fraction of a byte per
// line. The widest line is found through the widest group.
//
// Invariants: the groups follow one another from line 0 to the last line,
// none empty; each group's widest is that of its widest line as measured
// when the group was last written; the chunks follow one another
// from 0 to the text's end, none empty, each at most 2 * kChunk long; each
// sum is that of its chunk's characters as they are now.
#pragma once

#include "memotext.h"
#include "platform/textview/charadvances.h"

#include <vector>

class MemoWidths {
public:
    // The advances outlive this.
    explicit MemoWidths(const CharAdvances& advances) : m_advances(&advances), m_groups{LineGroup{}} {}

    // Measures everything again (a new text, a new font).
    void reset(const MemoText& text, const CharAdvances& advances);
    void update(const MemoText& text, const MemoText::Edit& edit);

    // Pixels from the line's start to the start of the character at column.
    double x(const MemoText& text, int line, qsizetype column) const;
    // The column whose character covers x (the last column past the line's
    // end); nearest: the character boundary closest to x instead.
    qsizetype column(const MemoText& text, int line, double x, bool nearest) const;

    double lineWidth(const MemoText& text, int line) const { return measureLine(text, line); }
    // The widest line, measured exactly.
    double widest(const MemoText& text) const;

    static constexpr qsizetype kChunk = 2048;

private:
    struct ChunkSum {
        bool lineBreak = false;   // holds a '\n': never summed over
        bool tab = false;
        double before = 0;        // advance before the first tab, or of all
        double after = 0;         // from the first tab's stop to the end
    };

    double advanceChunk(const ChunkSum& sum, double x) const
    {
        return sum.tab ? CharAdvances::afterTab(x + sum.before) + sum.after : x + sum.before;
    }
    qsizetype chunkEnd(const MemoText& text, size_t chunk) const
    {
        return chunk + 1 < m_chunkStarts.size() ? m_chunkStarts[chunk + 1] : text.size();
    }
    ChunkSum measureChunk(const MemoText& text, qsizetype from, qsizetype to) const;
    // Cuts [from, to) of the text into chunks, measured; they replace the
    // chunks first to last - 1.
    void rechunk(const MemoText& text, qsizetype from, qsizetype to, size_t first, size_t last);
    float measureLine(const MemoText& text, int line) const;

    // Walks the line's characters from its start; stops at the first whose
    // end passes limit (nearest: whose middle does). Returns its position in
    // the text and the x where it starts.
    struct Stop {
        qsizetype position;
        double x;
    };
    Stop walk(const MemoText& text, int line, qsizetype columns, double limit, bool nearest) const;

    struct LineGroup {
        int firstLine = 0;
        float widest = 0;
    };
    class LineGroupWriter;
    int groupEnd(size_t group, int lineCount) const
    {
        return group + 1 < m_groups.size() ? m_groups[group + 1].firstLine : lineCount;
    }
    size_t groupOfLine(int line) const;

    const CharAdvances* m_advances;
    std::vector<qsizetype> m_chunkStarts;
    std::vector<ChunkSum> m_chunks;
    std::vector<LineGroup> m_groups;
    int m_lineCount = 1;
    mutable size_t m_widestGroup = 0;
    mutable bool m_widestKnown = false;
};
