// The safe save: the new content goes to a temporary file in the target's
// folder, which takes the target's name only once it is completely on disk.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>

// Whether replacing the file by another keeps it what it was: the folder lets
// us put a file there, no other name links to this one, and its successor
// can have the same owner and group.
bool ReplacingKeepsFile(const QByteArray& target, const struct stat& existing);

// Writes bytes to a new file that then replaces target (or becomes it when
// there is none; existing is then null). The temporary file has no name until
// it is complete, where the file system allows that, so that a crash leaves
// nothing behind. Raises ECreateFileError when no file can be made there and
// EWriteFileError when writing stops short; target is then untouched.
void SafeReplace(const QByteArray& target, const struct stat* existing, QByteArrayView bytes, const QString& shown);
