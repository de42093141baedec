#include "textsource.h"

#include <algorithm>
#include <cstring>

namespace {

class WholeText : public TextSource {
public:
    explicit WholeText(QString text) : m_text(std::move(text)) {}
    qsizetype size() const override { return m_text.size(); }
    QString mid(qsizetype position, qsizetype length) const override
    {
        const qsizetype from = std::clamp<qsizetype>(position, 0, m_text.size());
        const qsizetype to = std::clamp<qsizetype>(position + length, from, m_text.size());
        return to - from == m_text.size() ? m_text : m_text.mid(from, to - from);
    }
    QString text() const override { return m_text; }

private:
    QString m_text;
};

// Blocks start at a character's first byte, so each decodes on its own as
// it does inside the whole (where the bytes are valid UTF-8).
class Utf8Text : public TextSource {
public:
    explicit Utf8Text(QByteArray utf8) : m_utf8(std::move(utf8))
    {
        const char* bytes = m_utf8.constData();
        const qsizetype size = m_utf8.size();
        qsizetype units = 0;
        for (qsizetype start = 0; start < size;) {
            qsizetype end = std::min(size, start + kBlock);
            while (end < size && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
                ++end;
            m_blockStarts.push_back(start);
            m_unitsBefore.push_back(units);
            units += isAscii(bytes + start, end - start) ? end - start
                                                          : QString::fromUtf8(bytes + start, end - start).size();
            start = end;
        }
        m_blockStarts.push_back(size);
        m_unitsBefore.push_back(units);
    }

    qsizetype size() const override { return m_unitsBefore.back(); }

    QString mid(qsizetype position, qsizetype length) const override
    {
        const qsizetype from = std::clamp<qsizetype>(position, 0, size());
        const qsizetype to = std::clamp<qsizetype>(position + length, from, size());
        if (from == to)
            return QString();
        // The blocks that hold [from, to), decoded and cut.
        const size_t first = size_t(std::upper_bound(m_unitsBefore.begin(), m_unitsBefore.end(), from) -
                                    m_unitsBefore.begin()) - 1;
        size_t last = first;
        while (m_unitsBefore[last + 1] < to)
            ++last;
        const qsizetype byteFrom = m_blockStarts[first];
        const QString decoded =
            QString::fromUtf8(m_utf8.constData() + byteFrom, m_blockStarts[last + 1] - byteFrom);
        return decoded.mid(from - m_unitsBefore[first], to - from);
    }

    QString text() const override { return QString::fromUtf8(m_utf8); }

private:
    static constexpr qsizetype kBlock = 64 * 1024;

    static bool isAscii(const char* bytes, qsizetype length)
    {
        quint64 seen = 0;
        qsizetype i = 0;
        for (; i + 8 <= length; i += 8) {
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            seen |= word;
        }
        for (; i < length; ++i)
            seen |= static_cast<unsigned char>(bytes[i]);
        return (seen & 0x8080808080808080ULL) == 0;
    }

    QByteArray m_utf8;
    std::vector<qsizetype> m_blockStarts;   // one more than blocks: the end
    std::vector<qsizetype> m_unitsBefore;   // UTF-16 units before each block; the last: all
};

}  // namespace

TextSourcePtr WholeTextSource(QString text)
{
    return std::make_shared<WholeText>(std::move(text));
}

TextSourcePtr Utf8TextSource(QByteArray utf8)
{
    return std::make_shared<Utf8Text>(std::move(utf8));
}
