// Forked children for what must not touch the test process itself: lowered
// limits, dropped privileges, a lock held by "another program".
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a piece of a test in a child; the child's answer comes back as text.
inline QString RunInChild(const std::function<QString()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        const QByteArray answer = body().toUtf8();
        (void)!::write(channel[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return QStringLiteral("child ended by signal %1").arg(WTERMSIG(status));
    return QString::fromUtf8(answer);
}

// Another program holding something (a file lock, a transaction) until this
// object goes: hold runs in a forked child and says whether it got hold; the
// child then keeps it, and ends, without tidying up, when released.
class HoldingProcess {
public:
    explicit HoldingProcess(const std::function<bool()>& hold);
    ~HoldingProcess();
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};

inline HoldingProcess::HoldingProcess(const std::function<bool()>& hold)
{
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const char answer = hold() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char answer = 'n';
    m_holding = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

inline HoldingProcess::~HoldingProcess()
{
    if (m_release >= 0)
        ::close(m_release);
    if (m_pid > 0)
        ::waitpid(m_pid, nullptr, 0);
}

// Takes a lock on a file, for a HoldingProcess. kind: "flock-exclusive",
// "flock-shared", "fcntl-write", "fcntl-read".
inline bool LockFile(const QByteArray& path, const QByteArray& kind)
{
    const bool writing = kind == "flock-exclusive" || kind == "fcntl-write";
    const int fd = ::open(path.constData(), writing ? O_RDWR : O_RDONLY);
    if (kind.startsWith("flock"))
        return ::flock(fd, writing ? LOCK_EX : LOCK_SH) == 0;
    struct flock range = {};
    range.l_type = writing ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &range) == 0;
}

// Lets a child act as an ordinary user even when the tests run as root.
inline bool DropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}
