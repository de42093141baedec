// Where each character of the editor's text stands across its line, and how
// wide each line is, at a cost bounded by what is looked at, not by how long
// the line is: the storage is measured in chunks, each chunk's sum kept, and
// an edit measures again only the chunks whose bytes it moved; a position in
// a line is found through the sums of the whole chunks before it and the
// characters around it.
//
// Invariants: one width per line of the text; one sum per chunk of storage;
// each sum is that of its chunk's bytes outside the gap as they are now.
#pragma once

#include "charadvances.h"
#include "memotext.h"

#include <vector>

class MemoWidths {
public:
    // The advances outlive this.
    explicit MemoWidths(const CharAdvances& advances) : m_advances(&advances) {}

    // Measures everything again (a new text, a new font).
    void reset(const MemoText& text, const CharAdvances& advances);
    void update(const MemoText& text, const MemoText::Edit& edit);

    // Pixels from the line's start to the start of the character at column.
    double x(const MemoText& text, int line, qsizetype column) const;
    // The column whose character covers x (the last column past the line's
    // end); nearest: the character boundary closest to x instead.
    qsizetype column(const MemoText& text, int line, double x, bool nearest) const;

    double lineWidth(int line) const { return m_lineWidths[size_t(line)]; }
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

    double advanceBytes(const char* from, const char* to, double x) const;
    double advanceChunk(const ChunkSum& sum, double x) const
    {
        return sum.tab ? CharAdvances::afterTab(x + sum.before) + sum.after : x + sum.before;
    }
    void measureChunks(const MemoText& text, qsizetype storageFrom, qsizetype storageTo);
    float measureLine(const MemoText& text, int line) const;

    // Walks the line's characters from its start; stops at the first whose
    // end passes limit (nearest: whose middle does). Returns its position in
    // the text and the x where it starts.
    struct Stop {
        qsizetype position;
        double x;
    };
    Stop walk(const MemoText& text, int line, qsizetype columns, double limit, bool nearest) const;

    const CharAdvances* m_advances;
    std::vector<ChunkSum> m_chunks;
    std::vector<float> m_lineWidths;
    mutable int m_widestLine = 0;
    mutable bool m_widestKnown = false;
};
