#include "engine/sqltext/statementshape.h"

#include "engine/sqltext/sqlscan.h"

#include <QByteArrayView>
#include <cctype>

bool isQuery(const QByteArray& text, const Dialect& dialect)
{
    const QByteArray keyword = firstKeyword(text, dialect);
    return keyword == "SELECT" || keyword == "VALUES" || keyword == "TABLE" || keyword == "WITH";
}

QByteArray bareStatement(const QByteArray& text, const Dialect& dialect)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        const Stretch stretch = stretchAt(text, i, dialect);
        if (stretch.kind != Stretch::Kind::None) {
            if (stretch.kind != Stretch::Kind::Comment)
                end = stretch.end;
            i = stretch.end;
        } else {
            if (!QByteArrayView(" \t\r\n\f;").contains(text[i]))
                end = i + 1;
            ++i;
        }
    }
    return text.left(end);
}

QByteArray firstKeyword(const QByteArray& text, const Dialect& dialect)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const Stretch stretch = stretchAt(text, i, dialect);
        if (stretch.kind == Stretch::Kind::Comment) {
            i = stretch.end;
        } else if (QByteArrayView(" \t\r\n\f(").contains(text[i])) {
            ++i;
        } else {
            break;
        }
    }
    qsizetype word = i;
    while (word < text.size() && std::isalpha(static_cast<unsigned char>(text[word])))
        ++word;
    return text.mid(i, word - i).toUpper();
}

QByteArray numberedParameters(const QByteArray& text, const Dialect& dialect, OffsetMap* map)
{
    OffsetMap unused;
    OffsetMap& places = map ? *map : unused;
    QByteArray out;
    int number = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype end = stretchAt(text, i, dialect).end;
        if (end > i) {
            out += text.mid(i, end - i);
            places.copy(i, end - i);
            i = end;
            continue;
        }
        if (text[i] == '?' && (i + 1 == n || QByteArrayView(" ,;)\r\n").contains(text[i + 1]))) {
            const QByteArray numbered = '$' + QByteArray::number(++number);
            out += numbered;
            places.replace(i, 1, numbered.size());
        } else {
            out += text[i];
            places.copy(i, 1);
        }
        ++i;
    }
    return out;
}

qsizetype furtherStatementAt(const QByteArray& text, qsizetype from)
{
    qsizetype i = from;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ';') {
            ++i;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const qsizetype eol = text.indexOf('\n', i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const qsizetype close = text.indexOf("*/", i + 2);
            i = close < 0 ? n : close + 2;
        } else {
            return i;
        }
    }
    return -1;
}
