#include "engine/sqltext/sqlscan.h"

namespace {

bool isIdentifierByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || u >= 0x80;
}

// After the quote at from: a doubled quote stays inside; with
// backslashEscapes (E'...') a backslash takes the next byte with it.
qsizetype quotedEnd(const QByteArray& text, qsizetype from, char quote, bool backslashEscapes, bool& closed)
{
    const qsizetype n = text.size();
    for (qsizetype i = from + 1; i < n; ++i) {
        if (backslashEscapes && text[i] == '\\') {
            ++i;
        } else if (text[i] == quote) {
            if (i + 1 < n && text[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    closed = false;
    return n;
}

// A dollar quote's opening tag at from ("$$" or "$tag$"); empty when there is none.
QByteArray dollarTag(const QByteArray& text, qsizetype from)
{
    if (from > 0 && isIdentifierByte(text[from - 1]))
        return {};   // part of an identifier such as a$b
    qsizetype i = from + 1;
    if (i < text.size() && text[i] >= '0' && text[i] <= '9')
        return {};   // a parameter such as $1
    while (i < text.size() && isIdentifierByte(text[i]) && text[i] != '$')
        ++i;
    if (i >= text.size() || text[i] != '$')
        return {};
    return text.mid(from, i - from + 1);
}

qsizetype blockCommentEnd(const QByteArray& text, qsizetype from, bool& closed)
{
    // Block comments nest.
    int depth = 0;
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
            ++depth;
            ++i;
        } else if (text[i] == '*' && i + 1 < n && text[i + 1] == '/') {
            ++i;
            if (--depth == 0)
                return i + 1;
        }
    }
    closed = false;
    return n;
}

}  // namespace

qsizetype stretchEnd(const QByteArray& text, qsizetype from, bool* closed)
{
    bool wasClosed = true;
    const qsizetype n = text.size();
    qsizetype end = from;
    const char c = from < n ? text[from] : '\0';
    if (c == '\'') {
        const bool escapes = from > 0 && (text[from - 1] == 'E' || text[from - 1] == 'e')
            && (from < 2 || !isIdentifierByte(text[from - 2]));
        end = quotedEnd(text, from, '\'', escapes, wasClosed);
    } else if (c == '"') {
        end = quotedEnd(text, from, '"', false, wasClosed);
    } else if (c == '-' && from + 1 < n && text[from + 1] == '-') {
        const qsizetype eol = text.indexOf('\n', from);
        end = eol < 0 ? n : eol + 1;
    } else if (c == '/' && from + 1 < n && text[from + 1] == '*') {
        end = blockCommentEnd(text, from, wasClosed);
    } else if (c == '$') {
        const QByteArray tag = dollarTag(text, from);
        if (!tag.isEmpty()) {
            const qsizetype close = text.indexOf(tag, from + tag.size());
            wasClosed = close >= 0;
            end = close < 0 ? n : close + tag.size();
        }
    }
    if (closed)
        *closed = wasClosed;
    return end;
}
