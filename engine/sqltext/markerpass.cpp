#include "engine/sqltext/markerpass.h"

#include "engine/sqltext/sqlscan.h"

namespace {

bool isQuote(char c)
{
    return c == '\'' || c == '"' || c == '`';
}

bool endsName(char c)
{
    return c == ' ' || c == ',' || c == ';' || c == ')' || c == '\r' || c == '\n';
}

// The marker from its colon at start to end: its name (a quoted name
// without its quotes) taken, a '?' sent in its place.
void takeMarker(MarkerPass& pass, const QByteArray& text, qsizetype start, qsizetype end)
{
    QByteArray name = text.mid(start + 1, end - start - 1);
    if (!name.isEmpty() && isQuote(name.front())) {
        name.remove(0, 1);
        if (!name.isEmpty() && isQuote(name.back()))
            name.chop(1);
    }
    pass.params << name;
    pass.textSent += '?';
    pass.map.replace(start, end - start, 1);
}

// Where the comment that starts at i ends (just past it), or i when no comment
// starts there. A line comment keeps its line break outside it; a block
// comment that is never closed runs to the end of the text.
qsizetype commentEnd(const QByteArray& text, qsizetype i)
{
    const qsizetype n = text.size();
    if (i + 1 >= n)
        return i;
    if (text[i] == '-' && text[i + 1] == '-') {
        qsizetype end = i + 2;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        return end;
    }
    if (text[i] == '/' && text[i + 1] == '*') {
        const qsizetype close = text.indexOf("*/", i + 2);
        return close < 0 ? n : close + 2;
    }
    return i;
}

// The standard database's rule: quotes not told apart.
MarkerPass standardPass(const QByteArray& text)
{
    MarkerPass pass;
    pass.textSent.reserve(text.size());
    const qsizetype n = text.size();
    bool quoted = false;
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        // A quote in a comment ("-- don't") must not turn the rest inside out.
        if (const qsizetype skip = quoted ? i : commentEnd(text, i); skip > i) {
            pass.textSent += text.mid(i, skip - i);
            pass.map.copy(i, skip - i);
            i = skip;
            continue;
        }
        if (isQuote(c)) {
            quoted = !quoted;
        } else if (c == ':' && !quoted) {
            if (i + 1 < n && text[i + 1] == ':') {
                pass.textSent += ':';
                pass.map.replace(i, 2, 1);
                i += 2;
                continue;
            }
            qsizetype end = i + 1;
            bool nameQuoted = false;
            while (end < n && (nameQuoted || !endsName(text[end]))) {
                if (isQuote(text[end]))
                    nameQuoted = !nameQuoted;
                ++end;
            }
            takeMarker(pass, text, i, end);
            i = end;
            continue;
        }
        pass.textSent += c;
        pass.map.copy(i, 1);
        ++i;
    }
    return pass;
}

// A marker's name from after its colon at from: to the first character that
// ends a name outside the dialect's strings and names. Gives its end.
qsizetype markerNameEnd(const QByteArray& text, qsizetype from, const Dialect& dialect)
{
    qsizetype end = from;
    while (end < text.size() && !endsName(text[end])) {
        const Stretch stretch = stretchAt(text, end, dialect);
        end = stretch.kind == Stretch::Kind::None ? end + 1 : stretch.end;
    }
    return end;
}

MarkerPass serverPass(const QByteArray& text, const Dialect& dialect)
{
    MarkerPass pass;
    pass.textSent.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const Stretch stretch = stretchAt(text, i, dialect);
        if (stretch.kind != Stretch::Kind::None) {
            pass.textSent += text.mid(i, stretch.end - i);
            pass.map.copy(i, stretch.end - i);
            i = stretch.end;
            continue;
        }
        if (text[i] != ':') {
            pass.textSent += text[i];
            pass.map.copy(i, 1);
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] == ':') {
            pass.textSent += ':';
            pass.map.replace(i, 2, 1);
            i += 2;
            continue;
        }
        const qsizetype end = markerNameEnd(text, i + 1, dialect);
        takeMarker(pass, text, i, end);
        i = end;
    }
    return pass;
}

}  // namespace

MarkerPass markerPass(const QByteArray& text, const Dialect& dialect)
{
    if (dialect.standardDatabase)
        return standardPass(text);
    if (dialect.family != Dialect::Family::Unknown)
        return serverPass(text, dialect);
    const QList<Dialect> readings = knownDialects();
    MarkerPass pass = serverPass(text, readings.front());
    for (const Dialect& reading : readings) {
        const MarkerPass other = serverPass(text, reading);
        if (other.textSent != pass.textSent || other.params != pass.params)
            pass.agreed = false;
    }
    return pass;
}
