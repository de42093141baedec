// SQLite's result codes and messages as the program's engine failures: the
// one place where the driver turns them into EDBEngineError.
#pragma once

#include "engine/engineerror.h"

struct sqlite3;

// The code's text, then SQLite's message for the failed call on db (may be null).
EDBEngineError sqliteError(int code, sqlite3* db);

// The same for a failure to prepare utf8Text, with the place SQLite names in
// it (a byte offset of its UTF-8) as a character of the text.
EDBEngineError sqliteErrorIn(int code, sqlite3* db, const QByteArray& utf8Text);

// A statement the driver itself refuses before SQLite would run it wrongly.
EDBEngineError sqliteRefusal(const QString& what, const QString& detail);
