// Memory that runs out: the address space of a (forked) test child lowered
// to what it holds now plus some headroom, and lifted again, so that the
// next statement can be tried as the program would go on.
#pragma once

#include "core/exception.h"
#include "tests/processmemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <exception>
#include <functional>
#include <new>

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

// Under AddressSanitizer the process reserves the shadow of its memory and
// its allocator ends the process on a shortage by design: a limit there
// tests the sanitizer, not the program.
constexpr bool kMemoryLimitsMeaningful = processmemory::kBoundsHold;
constexpr const char* kNoMemoryLimits =
    "AddressSanitizer's allocator ends the process on a shortage of memory: the sweep runs in the ordinary build";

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

// Runs a piece of work: what it failed with, or null when it was done.
inline std::exception_ptr attempt(const std::function<void()>& work)
{
    try {
        work();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// What the program's one dispatch point shows of a failure, on one line:
// "done" when there was none. Looked at once the limit is lifted.
inline QString shownOf(const std::exception_ptr& failure)
{
    if (!failure)
        return QStringLiteral("done");
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return QString(e.Message()).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")).replace(u'\n', QStringLiteral(" / "));
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QStringLiteral("another failure: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

// What is wrong with a sweep's answer ("what the first showed | what the
// next showed"), empty when nothing is: the child ended by itself, the first
// was done or failed for want of memory, and the next was done.
inline QString shortageNotWeatheredIn(const QString& answer)
{
    const QString first = answer.section(QStringLiteral(" | "), 0, 0);
    const bool firstHeld = first == QLatin1String("done") || first.contains(QStringLiteral("memory"), Qt::CaseInsensitive);
    if (answer.startsWith(QStringLiteral("child ended by signal")) || !answer.endsWith(QStringLiteral(" | done")) || !firstHeld)
        return answer;
    return {};
}
