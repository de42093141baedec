// Memory that runs out: the address space of a (forked) test child lowered
// to what it holds now plus some headroom, and lifted again, so that the
// next statement can be tried as the program would go on.
#pragma once

#include <QFile>
#include <QByteArray>
#include <QList>

#include <sys/resource.h>

// The process's address space now, bytes (VmSize).
inline qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Holds the address space to its size at the start plus headroomMb until
// lifted or gone. Only for a child: the test process itself keeps its own.
class MemoryLimit {
public:
    explicit MemoryLimit(int headroomMb)
    {
        rlimit limit{rlim_t(addressSpace() + (qint64(headroomMb) << 20)), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ~MemoryLimit() { lift(); }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;
    void lift()
    {
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
    }
};
