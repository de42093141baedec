// What the benchmarks of a distant server share: how a run is asked for
// (--rows N, --delay MS, --smoke), the figures of one browse, and how the
// browse directly and through the delay link is printed.
#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

struct DistantRun {
    qint64 rows = 10'000'000;
    int delayMs = 25;
};

struct Figures {
    double firstScreen = 0;
    double ctrlEnd = 0;
    qint64 screenRoundTrips = -1;
    qint64 roundTrips = -1;
};

// Ends the benchmark named program with what went wrong, exit code 2.
[[noreturn]] inline void distantFailure(const char* program, const QString& what)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(what));
    std::exit(2);
}

inline DistantRun distantRunOf(const char* program, const QStringList& arguments)
{
    DistantRun run;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--rows") && i + 1 < arguments.size()) {
            run.rows = arguments.at(++i).toLongLong();
        } else if (arguments.at(i) == QLatin1String("--delay") && i + 1 < arguments.size()) {
            run.delayMs = arguments.at(++i).toInt();
        } else if (arguments.at(i) == QLatin1String("--smoke")) {
            run.rows = 1'000;
            run.delayMs = 1;
        } else {
            distantFailure(program, QStringLiteral("unknown argument ") + arguments.at(i));
        }
    }
    if (run.rows < 1 || run.delayMs < 0)
        distantFailure(program, QStringLiteral("--rows needs a count of at least 1, --delay milliseconds"));
    std::printf("%lld rows; the link holds each byte %d ms each way\n", static_cast<long long>(run.rows), run.delayMs);
    std::fflush(stdout);
    return run;
}

inline void printDirect(const Figures& near)
{
    std::printf("%-34s first screen %8.1f ms   Ctrl+End %9.1f ms\n", "native, direct", near.firstScreen, near.ctrlEnd);
    std::fflush(stdout);
}

inline void printThroughTheLink(const Figures& away, const Figures& near, int delayMs)
{
    std::printf("%-34s first screen %8.1f ms (%lld round trips)   Ctrl+End %9.1f ms   (%lld round trips; %.1f ms "
                "beyond direct = %.1f round trips)\n",
                "native, through the link", away.firstScreen, static_cast<long long>(away.screenRoundTrips),
                away.ctrlEnd, static_cast<long long>(away.roundTrips), away.ctrlEnd - near.ctrlEnd,
                (away.ctrlEnd - near.ctrlEnd) / (2.0 * std::max(delayMs, 1)));
    std::fflush(stdout);
}
