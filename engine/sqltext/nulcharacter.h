// A NUL character in a statement's text. No engine takes one: libpq reads
// the text as a C string and would send only what comes before it, and SQLite
// stops its statement there. So a text holding one is refused before
// anything runs, with a message that says where the character is.
#pragma once

#include <QByteArray>
#include <QString>

// Where the first NUL is, as "line L, column C" (1-based, in characters of
// the 8-bit text, lines ending at LF); empty when there is none.
QString nulCharacterPlace(const QByteArray& text);

// The refusal's first line, for a NUL at place.
QString nulCharacterRefusal(const QString& place);

// What the refusal adds: that nothing ran, and how to mend the text.
QString nulCharacterAdvice();
