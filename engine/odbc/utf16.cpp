#include "engine/odbc/utf16.h"

std::vector<SQLWCHAR> odbcWide(const QString& text)
{
    std::vector<SQLWCHAR> wide(size_t(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        wide[size_t(i)] = SQLWCHAR(text[i].unicode());
    return wide;
}

QString odbcString(const SQLWCHAR* text, qsizetype length)
{
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

void appendUtf8(const SQLWCHAR* text, qsizetype length, QByteArray& out)
{
    out.reserve(out.size() + length);
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
    }
}
