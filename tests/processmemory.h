// The test process's own memory as the kernel counts it: what a step holds
// at its peak, for bounds that a design either meets by far or misses by far.
#pragma once

#include <QFile>
#include <QtGlobal>

namespace processmemory {

// Under AddressSanitizer the process also holds the shadow of its memory and
// the freed blocks kept in quarantine: its figures bound nothing of the
// program's, and the bounds are checked in the ordinary build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBoundsHold = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kBoundsHold = false;
#else
constexpr bool kBoundsHold = true;
#endif
#else
constexpr bool kBoundsHold = true;
#endif

// Resident kilobytes now (VmRSS) or at the peak since the last reset (VmHWM).
inline qint64 statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak over from what the process holds now.
inline qint64 resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKb("VmRSS:") * 1024;
}

// How far the peak rose above base (bytes, as resetPeak returned it).
inline qint64 peakGrowth(qint64 base)
{
    return statusKb("VmHWM:") * 1024 - base;
}

}  // namespace processmemory
