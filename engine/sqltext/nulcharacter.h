// A NUL character in a statement's text. No engine takes one: libpq reads
// the text as a C string and would send only what comes before it, and SQLite
// stops its statement there. So a text holding one is refused before
// anything runs, with a message that says where the character is: by the
// query before any engine, and by each engine's prepare for a caller that
// reaches it directly, each in its own failure's terms.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The refusal of a text: its first line, which says where the NUL is, and
// what it adds (that nothing ran, and how to mend the text).
struct NulCharacterRefusal {
    QString what;
    QString advice;
};

// The refusal of text when it holds a NUL; nothing when it holds none. The
// place is "line L, column C" of the first one (1-based, in characters of the
// 8-bit text, lines ending at LF).
std::optional<NulCharacterRefusal> nulCharacterRefusal(const QByteArray& text);
