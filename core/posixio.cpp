#include "core/posixio.h"

#include <unistd.h>

namespace {

// Moves size bytes with transfer(pointer, left, offset), which moves some.
template <typename Pointer, typename Transfer>
bool moveAll(Pointer data, size_t size, off_t offset, Transfer transfer)
{
    while (size > 0) {
        const ssize_t moved = retryInterrupted([&] { return transfer(data, size, offset); });
        if (moved <= 0) {
            if (moved == 0)
                errno = EIO;
            return false;
        }
        data += moved;
        size -= size_t(moved);
        offset += moved;
    }
    return true;
}

}  // namespace

bool writeAllAt(int fd, const char* data, size_t size, off_t offset)
{
    return moveAll(data, size, offset,
                   [fd](const char* from, size_t n, off_t at) { return ::pwrite(fd, from, n, at); });
}

bool writeAll(int fd, const char* data, size_t size)
{
    return moveAll(data, size, 0, [fd](const char* from, size_t n, off_t) { return ::write(fd, from, n); });
}

bool readAllAt(int fd, char* to, size_t size, off_t offset)
{
    return moveAll(to, size, offset, [fd](char* into, size_t n, off_t at) { return ::pread(fd, into, n, at); });
}
