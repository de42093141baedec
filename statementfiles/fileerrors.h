// The failures of reading and writing statement files. Each message names the
// full path and the system's own description of what went wrong.
#pragma once

#include "core/exception.h"

// The file could not be created or replaced.
class ECreateFileError : public Exception {
public:
    ECreateFileError(const QString& path, int error);
};

// The file could not be opened or read.
class EOpenFileError : public Exception {
public:
    EOpenFileError(const QString& path, int error);
};

// Writing stopped short; the file at the path is as it was.
class EWriteFileError : public Exception {
public:
    EWriteFileError();
};

// Writing over the file stopped short, and its earlier content could not be
// put back: the file holds part of each.
class ERestoreFileError : public Exception {
public:
    explicit ERestoreFileError(const QString& path);
};

// The editor cannot take the loaded text.
class ECapacityError : public Exception {
public:
    ECapacityError();
};

// The system's description of an errno value, without trailing blanks, line
// breaks and full stops.
QString SystemErrorText(int error);
