// Reading a statement file into the editor's own form of text (code page
// bytes, one '\n' per line break) in pieces of a few megabytes, asking between
// them whether to go on: the user can follow a long read and stop it, and the
// text is handed over whole or not at all.
#pragma once

#include "platform/memo/memotext.h"

#include <QString>
#include <functional>

// Reads at most size bytes from the open file fd; shown names the file in
// failures. keepGoing(done, total) is asked after each piece. Raises
// EOpenFileError when a read fails, ECapacityError when the editor cannot take
// the text, and EAbort when keepGoing answers false.
MemoText ReadStatementText(int fd, qint64 size, const QString& shown,
                           const std::function<bool(qint64 done, qint64 total)>& keepGoing);
