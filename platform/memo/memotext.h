// The editor's text: characters of the 8-bit code page with one '\n' for each
// line break, kept in one buffer with a gap at the place of the last edit, so
// that typing costs the same wherever it happens and however long the text
// is; and where each line starts. Positions count a line break as one
// character, as the editor's caret does.
//
// Invariants (checked by Q_ASSERT):
//  1. 0 <= gapStart <= gapEnd <= storage size; the text is the storage
//     before the gap followed by the storage after it.
//  2. The first line starts at 0; line starts rise strictly; line i starts
//     one past the (i-1)-th '\n' of the text; there are as many lines as '\n'
//     plus one.
//  3. The text is at most Capacity characters, so a position fits 32 bits.
//  4. The line starts are kept in blocks of consecutive lines, each holding
//     its first line's number and start and the others' distances from that
//     start in as few bytes as the block's span needs, or only their common
//     stride when they are evenly spaced: a text of empty lines costs a
//     fraction of a byte per line, ordinary lines one or two.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

class MemoText {
public:
    static constexpr qsizetype Capacity = 0x7FFFFFFE;

    // What an edit changed, for those who keep something per line or per
    // part of the text.
    struct Edit {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
        int line = 0;            // the line the edit began in
        int linesRemoved = 0;    // line breaks taken out
        int linesInserted = 0;   // line breaks put in
    };

    MemoText();
    // Takes over storage whose bytes from textFrom on are the text, already in
    // the editor's form; the bytes before it become the gap, so that the first
    // edits at the text's start move nothing.
    MemoText(QByteArray storage, qsizetype textFrom);

    qsizetype size() const { return m_storage.size() - (m_gapEnd - m_gapStart); }
    bool isEmpty() const { return size() == 0; }
    char at(qsizetype position) const { return m_storage.at(storageIndex(position)); }
    QByteArray mid(qsizetype position, qsizetype length) const;

    int lineCount() const { return int(m_lineCount); }
    qsizetype lineStart(int line) const;
    // Without its line break.
    qsizetype lineLength(int line) const;
    int lineOf(qsizetype position) const;

    // Replaces removed characters at position by inserted ones. The caller
    // keeps the text within Capacity.
    Edit replace(qsizetype position, qsizetype removed, QByteArrayView inserted);

    // The text in its two pieces, in order: written out without a copy.
    QByteArrayView head() const { return QByteArrayView(m_storage.constData(), m_gapStart); }
    QByteArrayView tail() const
    {
        return QByteArrayView(m_storage.constData() + m_gapEnd, m_storage.size() - m_gapEnd);
    }
    bool equals(QByteArrayView bytes) const;

    // The storage as it lies, gap included, for reading the text in place.
    const char* storage() const { return m_storage.constData(); }
    qsizetype gapStart() const { return m_gapStart; }
    qsizetype gapEnd() const { return m_gapEnd; }
    qsizetype storageIndex(qsizetype position) const
    {
        return position < m_gapStart ? position : position + (m_gapEnd - m_gapStart);
    }

    // Makes every CR LF, lone CR and lone LF in [begin, end) one '\n', moving
    // the rest forward; returns the new end. pendingCr carries a CR that ended
    // the previous piece of the same text, so a text can be folded piece by
    // piece.
    static char* foldLineBreaks(char* begin, char* end, bool& pendingCr);

private:
    void moveGapTo(qsizetype position);
    void reserveGap(qsizetype length);
    void indexLines();
    void checkInvariants() const;

    // Consecutive line starts. Line firstLine + k starts at firstStart plus
    // k * stride (width 0) or plus the k-th distance, of width bytes.
    struct LineBlock {
        quint32 firstLine = 0;
        quint32 firstStart = 0;
        quint32 stride = 1;
        quint16 count = 0;
        quint8 width = 0;
        std::unique_ptr<quint8[]> distances;   // count - 1 of them, for line 1 on

        quint32 start(int k) const;
        // The last line of the block starting at or before position.
        int lineAtOrBefore(quint32 position) const;
    };
    class LineBlockWriter;

    size_t blockOfLine(int line) const;

    QByteArray m_storage;
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    std::vector<LineBlock> m_blocks;
    quint32 m_lineCount = 1;
};
