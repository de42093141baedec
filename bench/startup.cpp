// Start-up of the program beside a bare Qt Widgets window with SQLite linked,
// on an X server of its own with a window manager: the time from exec to the
// window visible and the memory the process holds once idle, in alternating
// rounds, as medians. Prints figures; asserts nothing.
//
//   startup [--rounds N]     (11 rounds of each)
//   startup --smoke          one round of each with a short idle, as the test
//                            run does; the figures mean nothing

#include "windowwatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <memory>
#include <vector>

extern char** environ;

namespace {

struct Program {
    const char* label;
    const char* path;
    const char* title;
    std::vector<double> startMs;
    std::vector<double> idleMB;
};

struct Round {
    double startMs = -1;
    double idleMB = 0;
};

// How long a started program is left alone before its memory is read.
int g_idleMs = 1000;
constexpr int kGiveUpMs = 20000;

double residentMB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts the program straight from this process, so that nothing but exec
// lies between the clock's start and the program's own first instruction.
Round runOnce(const Program& program, const WindowWatch& watch)
{
    Round round;
    char* argv[] = {const_cast<char*>(program.path), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.path, nullptr, nullptr, argv, environ) != 0)
        return round;
    while (clock.elapsed() < kGiveUpMs) {
        if (watch.isVisible(program.title)) {
            round.startMs = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    QThread::msleep(g_idleMs);
    round.idleMB = residentMB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return round;
}

// An X server on a free display, and openbox on it.
class Desktop {
public:
    bool start()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForReadyRead(15000))
            return false;
        m_display = ':' + m_server.readLine().trimmed();
        qputenv("DISPLAY", m_display);
        m_windowManager.start(QStringLiteral("openbox"), {});
        if (!m_windowManager.waitForStarted())
            return false;
        m_watch = std::make_unique<WindowWatch>(m_display.constData());
        for (int i = 0; i < 200 && m_watch->isOpen() && !m_watch->hasWindowManager(); ++i)
            QThread::msleep(50);
        return m_watch->isOpen() && m_watch->hasWindowManager();
    }

    ~Desktop()
    {
        m_watch.reset();
        for (QProcess* p : {&m_windowManager, &m_server}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished();
        }
    }

    const WindowWatch& watch() const { return *m_watch; }
    const QByteArray& display() const { return m_display; }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QByteArray m_display;
    std::unique_ptr<WindowWatch> m_watch;
};

// The rounds asked for, or 0 for an argument not understood.
int roundsAsked(int argc, char** argv)
{
    int rounds = 11;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--smoke") == 0) {
            rounds = 1;
            g_idleMs = 100;
        } else {
            std::fprintf(stderr, "startup: unknown argument %s\n", argv[i]);
            return 0;
        }
    }
    return rounds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = roundsAsked(argc, argv);
    if (rounds == 0)
        return 2;
    // The programs run in a folder of their own, on the real platform.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    QDir(folder.path()).mkdir(QStringLiteral("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.filePath(QStringLiteral("runtime"))));
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("WAYLAND_DISPLAY");
    Desktop desktop;
    if (!desktop.start()) {
        std::fprintf(stderr, "startup: no X server with a window manager (Xvfb, openbox)\n");
        return 1;
    }
    Program programs[] = {{"bare Qt window + SQLite", BARE_WINDOW, "Bare window", {}, {}},
                          {"Velmora", VELMORA_PROGRAM, "Velmora 1.0", {}, {}}};
    std::printf("display %s, %d rounds each, alternating, after one unmeasured round each\n",
                desktop.display().constData(), rounds);
    for (int r = -1; r < rounds; ++r) {
        for (Program& program : programs) {
            const Round round = runOnce(program, desktop.watch());
            if (round.startMs < 0) {
                std::fprintf(stderr, "startup: %s did not show its window\n", program.label);
                return 1;
            }
            if (r < 0)
                continue;
            program.startMs.push_back(round.startMs);
            program.idleMB.push_back(round.idleMB);
        }
    }
    std::printf("%-26s %16s %16s\n", "", "exec to visible", "idle resident");
    for (const Program& program : programs)
        std::printf("%-26s %13.1f ms %13.1f MB\n", program.label, median(program.startMs), median(program.idleMB));
    const Program& bare = programs[0];
    const Program& velmora = programs[1];
    std::printf("%-26s %14.2f x %13.1f MB\n", "Velmora / bare", median(velmora.startMs) / median(bare.startMs),
                median(velmora.idleMB) - median(bare.idleMB));
    std::printf("targets: exec to visible <= 1.15 x bare, idle resident <= 30 MB\n");
    return 0;
}
