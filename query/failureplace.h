// Where in the editor's lines a failure lies, told as the last line of its
// message: the engine names a place of the text it was sent, which the
// marker pass made from the lines as written.
#pragma once

#include "engine/engineerror.h"
#include "engine/sqltext/offsetmap.h"

#include <QByteArray>
#include <QList>
#include <QString>

// "Line L, column C" (from 1, in the characters of lines) for place, a place
// of the text sent; markers takes it back to written, the lines each followed
// by CR LF. A place on a line break or past the end is after the last
// character of its line; a line-only place gives "Line L". A ":" sent for
// "::" says so, and how to write the cast instead. Empty when the place is
// not known.
QString failurePlaceLine(const QList<QByteArray>& lines, const QByteArray& written, const OffsetMap& markers,
                         const TextPlace& place);
