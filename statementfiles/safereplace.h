// The safe save: the new content goes to a temporary file in the target's
// folder, which takes the target's name only once it is completely on disk.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>

// Whether replacing the file by another keeps it what it was: the folder lets
// us put a file there, no other name links to this one, its successor can
// have the same owner and group, and it is no mount point of its own (a file
// bind-mounted on its own cannot be renamed over).
bool ReplacingKeepsFile(const QByteArray& target, const struct stat& existing);

// Writes bytes to a new file that then replaces target (or becomes it when
// there is none; existing is then null). The temporary file has no name until
// it is complete, where the file system allows that, so that a crash leaves
// nothing behind but in the moment between linking it in and renaming it.
// Returns false, with target and its folder untouched, when the system
// refuses to rename over the existing target itself (a mount point, a file
// the system will not have replaced): it is then to be written in place.
// Raises ECreateFileError when no file can be made there and EWriteFileError
// when writing stops short; target is then untouched.
bool SafeReplace(const QByteArray& target, const struct stat* existing, QByteArrayView bytes, const QString& shown);

// Takes away the temporary files that earlier saves of target left beside
// it when they were killed before renaming them: regular files with one link
// named as SafeReplace names them, nothing else. Only while target is held
// locked for writing, so that no save of it is under way.
void RemoveLeftovers(const QByteArray& target);
