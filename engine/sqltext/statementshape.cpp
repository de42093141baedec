#include "engine/sqltext/statementshape.h"

#include "engine/sqltext/sqlscan.h"

#include <QByteArrayView>
#include <cctype>

bool isQuery(const QByteArray& text)
{
    const QByteArray keyword = firstKeyword(text);
    return keyword == "SELECT" || keyword == "VALUES" || keyword == "TABLE" || keyword == "WITH";
}

QByteArray bareStatement(const QByteArray& text)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype stretch = stretchEnd(text, i);
        if (stretch > i) {
            const bool comment = text[i] == '-' || text[i] == '/';
            if (!comment)
                end = stretch;
            i = stretch;
        } else {
            if (!QByteArrayView(" \t\r\n\f;").contains(text[i]))
                end = i + 1;
            ++i;
        }
    }
    return text.left(end);
}

QByteArray firstKeyword(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype end = stretchEnd(text, i);
        if (end > i && text[i] != '\'' && text[i] != '"' && text[i] != '$') {
            i = end;   // a comment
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

QByteArray numberedParameters(const QByteArray& text)
{
    QByteArray out;
    int number = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype end = stretchEnd(text, i);
        if (end > i) {
            out += text.mid(i, end - i);
            i = end;
            continue;
        }
        if (text[i] == '?' && (i + 1 == n || QByteArrayView(" ,;)\r\n").contains(text[i + 1])))
            out += '$' + QByteArray::number(++number);
        else
            out += text[i];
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
