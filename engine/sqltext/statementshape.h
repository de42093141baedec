// What the engines need to know of a statement's shape before they run it,
// read from its text alone: whether it is a query, its first word, the text
// without what trails it, what follows its first statement, and its
// parameter markers in the numbered form a server takes. Each reads the
// text in the dialect given, PostgreSQL's unless told.
#pragma once

#include "engine/sqltext/dialect.h"
#include "engine/sqltext/offsetmap.h"

#include <QByteArray>

// Whether the statement is a query whose rows can be read through a cursor:
// it begins (past comments, blanks and parentheses) with SELECT, VALUES,
// TABLE or WITH.
bool isQuery(const QByteArray& text, const Dialect& dialect = Dialect::postgres(true));

// The statement's first word, upper-cased, past comments, blanks and
// opening parentheses.
QByteArray firstKeyword(const QByteArray& text, const Dialect& dialect = Dialect::postgres(true));

// The text without what may trail it (blanks, semicolons and comments), to
// go inside another statement: a comment left at its end would hide what
// follows it there, and a semicolon would end the outer statement.
QByteArray bareStatement(const QByteArray& text, const Dialect& dialect = Dialect::postgres(true));

// Where the text after the first statement (ending at from) holds anything
// but blanks, comments and empty statements; -1 if not.
qsizetype furtherStatementAt(const QByteArray& text, qsizetype from);

// The text with each parameter marker "?" (outside strings, quoted names and
// comments, and followed by the end, a blank, a comma, a semicolon or a
// closing parenthesis) numbered "$1", "$2", ... in order. map, when given,
// is filled with where each character of the result came from in text.
QByteArray numberedParameters(const QByteArray& text, const Dialect& dialect = Dialect::postgres(true),
                              OffsetMap* map = nullptr);
