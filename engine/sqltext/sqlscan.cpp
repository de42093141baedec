#include "engine/sqltext/sqlscan.h"

namespace {

using Kind = Stretch::Kind;

// After the quote at from: a doubled quote stays inside; with
// backslashEscapes a backslash takes the next byte with it.
Stretch quoted(const QByteArray& text, qsizetype from, char quote, bool backslashEscapes, Kind kind)
{
    const qsizetype n = text.size();
    for (qsizetype i = from + 1; i < n; ++i) {
        if (backslashEscapes && text[i] == '\\') {
            ++i;
        } else if (text[i] == quote) {
            if (i + 1 < n && text[i + 1] == quote)
                ++i;
            else
                return {kind, i + 1, true};
        }
    }
    return {kind, n, false};
}

Stretch bracketed(const QByteArray& text, qsizetype from)
{
    const qsizetype close = text.indexOf(']', from + 1);
    return close < 0 ? Stretch{Kind::Identifier, text.size(), false} : Stretch{Kind::Identifier, close + 1, true};
}

Stretch lineComment(const QByteArray& text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    return {Kind::Comment, end, true};
}

Stretch blockComment(const QByteArray& text, qsizetype from, bool nested)
{
    int depth = 0;
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        if (text[i] == '/' && i + 1 < n && text[i + 1] == '*' && (nested || depth == 0)) {
            ++depth;
            ++i;
        } else if (text[i] == '*' && i + 1 < n && text[i + 1] == '/') {
            ++i;
            if (--depth == 0)
                return {Kind::Comment, i + 1, true};
        }
    }
    return {Kind::Comment, n, false};
}

// A dollar quote's opening tag at from ("$$" or "$tag$"); empty when there is none.
QByteArray dollarTag(const QByteArray& text, qsizetype from)
{
    if (from > 0 && isWordByte(text[from - 1]))
        return {};   // part of an identifier such as a$b
    qsizetype i = from + 1;
    if (i < text.size() && text[i] >= '0' && text[i] <= '9')
        return {};   // a parameter such as $1
    while (i < text.size() && isWordByte(text[i]) && text[i] != '$')
        ++i;
    if (i >= text.size() || text[i] != '$')
        return {};
    return text.mid(from, i - from + 1);
}

// PostgreSQL's E'...' (or e'...'): the quote at from follows a lone E.
bool escapeString(const QByteArray& text, qsizetype from)
{
    return from > 0 && (text[from - 1] == 'E' || text[from - 1] == 'e') && (from < 2 || !isWordByte(text[from - 2]));
}

Stretch sqliteStretch(const QByteArray& text, qsizetype from)
{
    const char c = text[from];
    const char next = from + 1 < text.size() ? text[from + 1] : '\0';
    if (c == '\'')
        return quoted(text, from, c, false, Kind::String);
    if (c == '"' || c == '`')
        return quoted(text, from, c, false, Kind::Identifier);
    if (c == '[')
        return bracketed(text, from);
    if (c == '-' && next == '-')
        return lineComment(text, from);
    if (c == '/' && next == '*')
        return blockComment(text, from, false);
    return {Kind::None, from, true};
}

Stretch postgresStretch(const QByteArray& text, qsizetype from, bool standardStrings)
{
    const char c = text[from];
    const char next = from + 1 < text.size() ? text[from + 1] : '\0';
    if (c == '\'')
        return quoted(text, from, c, !standardStrings || escapeString(text, from), Kind::String);
    if (c == '"')
        return quoted(text, from, c, false, Kind::Identifier);
    if (c == '-' && next == '-')
        return lineComment(text, from);
    if (c == '/' && next == '*')
        return blockComment(text, from, true);
    if (c == '$') {
        const QByteArray tag = dollarTag(text, from);
        if (!tag.isEmpty()) {
            const qsizetype close = text.indexOf(tag, from + tag.size());
            return close < 0 ? Stretch{Kind::String, text.size(), false}
                             : Stretch{Kind::String, close + tag.size(), true};
        }
    }
    return {Kind::None, from, true};
}

Stretch mariaStretch(const QByteArray& text, qsizetype from, const Dialect& dialect)
{
    const char c = text[from];
    const qsizetype n = text.size();
    const char next = from + 1 < n ? text[from + 1] : '\0';
    if (c == '\'')
        return quoted(text, from, c, dialect.backslashEscapes, Kind::String);
    if (c == '"')
        return dialect.ansiQuotes ? quoted(text, from, c, false, Kind::Identifier)
                                  : quoted(text, from, c, dialect.backslashEscapes, Kind::String);
    if (c == '`')
        return quoted(text, from, c, false, Kind::Identifier);
    if (c == '#')
        return lineComment(text, from);
    // "--" is a comment only when a blank or a control character follows.
    if (c == '-' && next == '-' && (from + 2 >= n || static_cast<unsigned char>(text[from + 2]) <= ' '))
        return lineComment(text, from);
    if (c == '/' && next == '*') {
        const bool runs = (from + 2 < n && text[from + 2] == '!')
            || (from + 3 < n && (text[from + 2] == 'M' || text[from + 2] == 'm') && text[from + 3] == '!');
        if (!runs)
            return blockComment(text, from, false);
    }
    return {Kind::None, from, true};
}

}  // namespace

bool isWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || u >= 0x80;
}

Stretch stretchAt(const QByteArray& text, qsizetype from, const Dialect& dialect)
{
    if (from >= text.size())
        return {Kind::None, from, true};
    switch (dialect.family) {
    case Dialect::Family::Sqlite:
        return sqliteStretch(text, from);
    case Dialect::Family::Postgres:
        return postgresStretch(text, from, dialect.standardStrings);
    case Dialect::Family::Maria:
        return mariaStretch(text, from, dialect);
    case Dialect::Family::Unknown:
        break;
    }
    Q_ASSERT_X(false, "stretchAt", "the Unknown dialect is read as each known one");
    return {Kind::None, from, true};
}

qsizetype stretchEnd(const QByteArray& text, qsizetype from, bool* closed, const Dialect& dialect)
{
    const Stretch stretch = stretchAt(text, from, dialect);
    if (closed)
        *closed = stretch.closed;
    return stretch.end;
}
