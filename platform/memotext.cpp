#include "memotext.h"

#include <algorithm>
#include <cstring>

namespace {

// Room left free after the text when the storage grows: an eighth of the text,
// so that growing, which copies the text, happens once per so many typed
// characters.
qsizetype spareFor(qsizetype size)
{
    return std::max<qsizetype>(4096, size / 8);
}

}  // namespace

MemoText::MemoText() : m_lineStarts{0} {}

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

int MemoText::lineOf(qsizetype position) const
{
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), quint32(position));
    return int(after - m_lineStarts.begin()) - 1;
}

bool MemoText::equals(QByteArrayView bytes) const
{
    return bytes.size() == size() && head() == bytes.first(m_gapStart) && tail() == bytes.sliced(m_gapStart);
}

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
    m_gapEnd += removed;
    reserveGap(inserted.size());
    if (!inserted.isEmpty())
        std::memcpy(m_storage.data() + m_gapStart, inserted.data(), size_t(inserted.size()));
    m_gapStart += inserted.size();

    // Lines past the edit move by its length; those whose breaks it took out
    // go; its own breaks come in.
    const qint64 shift = inserted.size() - removed;
    for (size_t i = size_t(lastLine) + 1; i < m_lineStarts.size(); ++i)
        m_lineStarts[i] = quint32(qint64(m_lineStarts[i]) + shift);
    const auto firstGone = m_lineStarts.begin() + edit.line + 1;
    const auto firstKept = m_lineStarts.erase(firstGone, firstGone + edit.linesRemoved);
    std::vector<quint32> added;
    for (qsizetype i = 0; i < inserted.size(); ++i)
        if (inserted[i] == '\n')
            added.push_back(quint32(position + i + 1));
    m_lineStarts.insert(firstKept, added.begin(), added.end());
    edit.linesInserted = int(added.size());
    checkInvariants();
    return edit;
}

void MemoText::moveGapTo(qsizetype position)
{
    char* data = m_storage.data();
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
    m_lineStarts.assign(1, 0);
    const auto index = [this](QByteArrayView piece, qsizetype firstPosition) {
        const char* begin = piece.data();
        const char* end = begin + piece.size();
        for (const char* at = begin; at < end;) {
            const void* found = std::memchr(at, '\n', size_t(end - at));
            if (!found)
                break;
            const char* lineBreak = static_cast<const char*>(found);
            m_lineStarts.push_back(quint32(firstPosition + (lineBreak - begin) + 1));
            at = lineBreak + 1;
        }
    };
    index(head(), 0);
    index(tail(), m_gapStart);
}

void MemoText::checkInvariants() const
{
    Q_ASSERT(0 <= m_gapStart && m_gapStart <= m_gapEnd && m_gapEnd <= m_storage.size());
    Q_ASSERT(!m_lineStarts.empty() && m_lineStarts.front() == 0);
    Q_ASSERT(m_lineStarts.back() <= size());
    Q_ASSERT(m_lineStarts.size() == 1 || at(m_lineStarts.back() - 1) == '\n');
    Q_ASSERT(size() <= Capacity);
}

char* MemoText::foldLineBreaks(char* begin, char* end, bool& pendingCr)
{
    if (begin == end)
        return end;
    char* out = begin;
    const char* in = begin;
    if (pendingCr && in < end && *in == '\n')
        ++in;
    pendingCr = false;
    while (in < end) {
        const char c = *in++;
        if (c == '\r') {
            *out++ = '\n';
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
