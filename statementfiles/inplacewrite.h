// Writing a file over its own content, for where replacing it by another file
// would change what it is (its folder, its other links, its owner). A private
// copy of the earlier bytes puts them back when the write stops part-way.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>

// Makes the open regular file fd hold bytes and nothing else. Raises
// EWriteFileError when the write stops short and the earlier content is back,
// and ERestoreFileError when even that could not be done.
void WriteInPlace(int fd, const struct stat& existing, QByteArrayView bytes, const QString& shown);
