#include "statementtext.h"

#include "fileerrors.h"
#include "core/codepage.h"

#include <array>
#include <cstring>

namespace {

const QString& characterOfByte()
{
    static const QString table = [] {
        std::array<char, 256> all;
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        return codepage::toUnicode(QByteArrayView(all.data(), all.size()));
    }();
    return table;
}

}  // namespace

QByteArray StatementBytes(const QString& text)
{
    return codepage::fromUnicode(text);
}

QString StatementText(QByteArrayView bytes, qsizetype capacity)
{
    // An empty view may have no buffer at all, which memchr must not see.
    if (const void* nul = bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size()))
        bytes = bytes.first(static_cast<const char*>(nul) - bytes.data());

    // Measure first, so an oversized text is refused before it is built.
    qsizetype length = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        length += (bytes[i] == '\r' || bytes[i] == '\n') ? 2 : 1;
        if (length > capacity)
            throw ECapacityError();
    }

    const QString& table = characterOfByte();
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (b == '\r' || b == '\n') {
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = table[static_cast<unsigned char>(b)];
        }
    }
    return text;
}
