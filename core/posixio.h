// The system's read and write calls with what every caller needs around
// them: a call a signal interrupts is made again, and a short transfer goes
// on until all is moved.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// call's result, made again for as long as a signal interrupts it (-1 with
// errno EINTR).
template <typename Call>
ssize_t retryInterrupted(Call call)
{
    ssize_t result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Writes all size bytes at offset (the file's own position untouched);
// false, with errno set (EIO for a write that moved nothing), when the
// system stops short.
bool writeAllAt(int fd, const char* data, size_t size, off_t offset);

// The same at the descriptor's own position (a pipe, a terminal).
bool writeAll(int fd, const char* data, size_t size);

// Reads all size bytes at offset; false, with errno set (EIO at the file's
// end), when the system stops short.
bool readAllAt(int fd, char* to, size_t size, off_t offset);
