// What the benchmarks measure with: the process's memory as the kernel counts
// it, and the wall time of one step.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <functional>

namespace measure {

struct Memory {
    double rssMB = 0;
    double peakMB = 0;
};

inline Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kb = [&line] { return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024; };
        if (line.startsWith("VmRSS:"))
            m.rssMB = kb();
        else if (line.startsWith("VmHWM:"))
            m.peakMB = kb();
    }
    return m;
}

// Starts the peak over from the present size, so that the peak afterwards is
// what the measured steps needed.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

inline double ms(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace measure
