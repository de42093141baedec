// The stretches of a statement that hold no code of their own, as a dialect
// reads them: quoted strings, quoted identifiers, comments and dollar-quoted
// bodies. Scanners that look for something in the code itself (aliases,
// parameter markers, the end of a statement) step over them.
#pragma once

#include "engine/sqltext/dialect.h"

#include <QByteArray>

struct Stretch {
    enum class Kind { None, String, Identifier, Comment };
    Kind kind = Kind::None;
    qsizetype end = 0;    // one past its end; the start when kind is None
    bool closed = true;   // it ended before the end of the text
};

// The stretch that starts at from, read in dialect (not Unknown). A line
// comment ends before its line break. Maria's "/*!" and "/*M!" open no
// stretch: the server runs what they hold. Works on 8-bit and UTF-8 text alike.
Stretch stretchAt(const QByteArray& text, qsizetype from, const Dialect& dialect);

// One past the end of the stretch that starts at from, or from when none
// starts there; PostgreSQL's reading unless another dialect is given.
qsizetype stretchEnd(const QByteArray& text, qsizetype from, bool* closed = nullptr,
                     const Dialect& dialect = Dialect::postgres(true));

// Bytes of a word: letters, digits, '_', '$' and every byte above 0x7f.
bool isWordByte(char c);
