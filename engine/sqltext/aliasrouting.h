// Tables of server databases in a statement: the double-quoted identifier
// ":ALIAS:NAME" names the table NAME of the database that ALIAS stands for.
// Quoted strings, comments and dollar-quoted bodies are passed over, so only
// real identifiers count.
#pragma once

#include <QByteArray>
#include <QList>

struct AliasRoute {
    QList<QByteArray> aliases;   // distinct, in the order of their first mention
    QByteArray text;             // each ":ALIAS:NAME" replaced by NAME as an identifier
};

// The aliases a statement names and the text to send to the alias's database:
// NAME is quoted as an identifier, a dotted NAME part by part
// (":shop:sales.orders" becomes "sales"."orders"), its case kept. Without an
// alias the text comes back unchanged. Works on the 8-bit text: quotes, dots
// and colons are the same bytes in the code page as in UTF-8.
// quote: the engine's identifier quote ('"', or '`' on MariaDB and MySQL).
AliasRoute routeAliases(const QByteArray& text, char quote = '"');

// NAME quoted as an identifier, part by part at its dots.
QByteArray quotedName(const QByteArray& name, char quote = '"');
