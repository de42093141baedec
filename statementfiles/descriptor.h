// An open file descriptor that closes itself, and the write loops that every
// file the editor writes goes through.
#pragma once

#include "core/posixio.h"

#include <QByteArrayView>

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

// The write loops of core/posixio.h for the editor's bytes.
inline bool writeAllAt(int fd, QByteArrayView bytes, off_t offset)
{
    return writeAllAt(fd, bytes.data(), size_t(bytes.size()), offset);
}

inline bool writeAll(int fd, QByteArrayView bytes)
{
    return writeAll(fd, bytes.data(), size_t(bytes.size()));
}
