// Tables of server databases in a statement: the double-quoted name
// ":ALIAS:NAME" names the table NAME of the database that ALIAS stands for.
// Strings, comments and dollar-quoted bodies, as the dialect reads them, are
// passed over, so only real names count.
#pragma once

#include "engine/sqltext/dialect.h"
#include "engine/sqltext/offsetmap.h"

#include <QByteArray>
#include <QList>

struct AliasRoute {
    QList<QByteArray> aliases;   // distinct, in the order of their first mention
    QByteArray text;             // each ":ALIAS:NAME" replaced by NAME as an identifier
    bool agreed = true;          // Unknown dialect: every known reading gave this route
    OffsetMap map;               // each character of text to its place in the text routed
};

// The aliases a statement names and the text to send to the alias's database:
// NAME is quoted as an identifier, a dotted NAME part by part
// (":shop:sales.orders" becomes "sales"."orders"), its case kept. Without an
// alias the text comes back unchanged. Works on the 8-bit text: quotes, dots
// and colons are the same bytes in the code page as in UTF-8.
// quote: the engine's identifier quote ('"', or '`' on MariaDB and MySQL).
// dialect: how the database the text goes to reads it.
// On MariaDB without ANSI_QUOTES "..." is a string to the server, yet the
// program's own ":ALIAS:NAME" is found in it all the same (and replaced).
// For the Unknown dialect, when the known readings differ, agreed is false
// and the route is the first reading's.
AliasRoute routeAliases(const QByteArray& text, char quote = '"', const Dialect& dialect = Dialect::postgres(true));

// The aliases that any known reading of the text finds, in order of first
// mention: before the text's destination, and so its dialect, is known.
QList<QByteArray> anyReadingAliases(const QByteArray& text);

// NAME quoted as an identifier, part by part at its dots.
QByteArray quotedName(const QByteArray& name, char quote = '"');
