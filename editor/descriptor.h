// An open file descriptor that closes itself, and the write loops that every
// file the editor writes goes through.
#pragma once

#include <QByteArrayView>

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now and returns what close() said.
    int reset(int fd = -1)
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = fd;
        return result;
    }

private:
    int m_fd;
};

// Writes every byte at offset; false, with errno set, when the system stops
// short.
inline bool writeAllAt(int fd, QByteArrayView bytes, off_t offset)
{
    const char* next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, next, size_t(left), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        next += written;
        left -= written;
        offset += written;
    }
    return true;
}

// The same for a descriptor that cannot seek (a pipe, a terminal).
inline bool writeAll(int fd, QByteArrayView bytes)
{
    const char* next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}
