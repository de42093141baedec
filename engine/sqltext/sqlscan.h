// The stretches of a PostgreSQL statement that hold no code: quoted strings,
// quoted identifiers, comments and dollar-quoted bodies. Scanners that look
// for something in the code itself (aliases, parameter markers) step over them.
#pragma once

#include <QByteArray>

// One past the end of the stretch that starts at from, or from when none
// starts there. closed tells whether the stretch was closed before the end of
// the text. Works on 8-bit and UTF-8 text alike.
qsizetype stretchEnd(const QByteArray& text, qsizetype from, bool* closed = nullptr);
