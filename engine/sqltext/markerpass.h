// The pass over a statement's text that finds its parameter markers: each
// becomes "?" in the text sent and its name becomes a parameter.
#pragma once

#include "engine/sqltext/dialect.h"
#include "engine/sqltext/offsetmap.h"

#include <QByteArray>
#include <QList>

struct MarkerPass {
    QByteArray textSent;
    QList<QByteArray> params;   // marker names in text order, repeats included
    bool agreed = true;         // Unknown dialect: every known reading found the same
    OffsetMap map;              // each character of textSent to its place in the text
};

// The rules: ' " and ` all open and close one kind of quoted stretch, within
// which nothing is a marker. Outside quotes, a "--" comment to the line's end
// and a "/* */" comment pass unchanged: no marker and no quote in them
// counts. Elsewhere outside quotes "::" becomes ":" and any other colon starts
// a marker whose name ends at a blank, comma, semicolon, right parenthesis,
// CR, LF or the end of the text, when that comes outside quotes (a tab, "="
// or an operator does not end it). A name that begins with a quote loses it
// and a quote at its end. The colon and name become "?", and the character
// that ended the name stays. The code page has single-byte characters only,
// so no byte is a lead byte.
//
// That is the rule for the standard database. A text that goes to a server
// is read in the server's dialect (dialect): what the server takes for a
// string, a quoted name or a comment holds no marker, and what it runs (the
// body of MariaDB's "/*! */") may; the rest of the rule stays. For the
// Unknown dialect of an ODBC data source every known reading is made, the
// first one's result given, and agreed tells whether they all gave it.
MarkerPass markerPass(const QByteArray& text, const Dialect& dialect = Dialect::standard());
