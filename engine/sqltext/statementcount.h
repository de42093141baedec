// How many statements a text holds, as a dialect reads it: semicolons in
// code end statements, except inside the body of a routine or trigger
// (CREATE ... TRIGGER, FUNCTION, PROCEDURE or EVENT with BEGIN ... END or
// BEGIN ATOMIC ... END, and CASE ... END inside them). Empty statements,
// blanks and comments count for nothing.
#pragma once

#include "engine/sqltext/dialect.h"

#include <QByteArray>
#include <QList>

// Where each statement's first byte of code is, in text order. For the
// Unknown dialect: the starts of the reading that finds the most statements
// (the first such), so a guard that refuses more than one is never fooled
// by a driver that reads the text another way.
QList<qsizetype> statementStarts(const QByteArray& text, const Dialect& dialect);

qsizetype statementCount(const QByteArray& text, const Dialect& dialect);
