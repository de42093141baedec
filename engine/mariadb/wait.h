// The one waiting loop of the MariaDB engine (mariaWait): a call of the
// library's non-blocking API is started, then continued as its socket becomes
// ready, a pace at a time, the engine's WorkCheck asked between waits as the
// caller's stop policy says, so the window paints and Esc is heard without a
// thread. The connect (connect.h) and the link (link.h) wait through it.
#pragma once

#include "core/timing.h"
#include "engine/stoppolicy.h"
#include "engine/workcheck.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <functional>

struct st_mysql;
struct st_mysql_res;

// Continues the library's call under way with the socket's readiness
// (MYSQL_WAIT_...); gives the call's new status, 0 once it has ended.
using MariaContinue = std::function<int(int ready)>;

struct MariaWaitOutcome {
    int status = 0;          // 0: the call ended; else it is still under way (left at a stop, or past the deadline)
    bool stopAsked = false;  // the user asked to stop while it ran
};

// Awaits the call that status (from a ..._start) says is under way, as
// policy says: Cancel calls cancel (the deadline it is given is the stop's
// own cap) and awaits the call's end for the policy's cap; Leave returns at
// the stop with the call under way; Unasked only lets the window paint.
// Past deadline the wait returns with the call still under way.
MariaWaitOutcome mariaWait(st_mysql* connection, WorkCheck& check, int status, const MariaContinue& cont,
                           const StopPolicy& policy, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                           const std::function<void(QDeadlineTimer)>& cancel = {});

// One wait on the socket at most, in milliseconds.
inline constexpr int kMariaPollMs = timing::kWorkPaceMs;

// One call of the library under way: waits for what it waits for and
// continues it, a slice of time at a time, keeping the library's own timeout.
// Its socket is kept non-blocking (mariaMakeNonBlocking). Over TLS a row may already be inside
// the TLS layer, decrypted, while the socket has nothing more to read: a
// read the call waits for is tried again at every pace, whatever the socket
// says (a read tried too early waits on).
class MariaWait {
public:
    MariaWait(st_mysql* connection, int status);
    int status() const { return m_status; }
    // Waits ms at most; continues the call when its socket is ready or its
    // timeout is due.
    void step(const MariaContinue& cont, int ms);

private:
    void set(int status);

    st_mysql* m_connection;
    int m_status = 0;
    qint64 m_timeoutAt = -1;
    QElapsedTimer m_clock;
};

// Makes the connection's socket non-blocking, as soon as it has one: the
// library reads and writes TLS through it as through a blocking socket
// otherwise, and a call over TLS would then hold the window until the server
// answers, never asking the WorkCheck.
void mariaMakeNonBlocking(st_mysql* connection);

// Lets a connection go at once, its call under way (status, cont) ended first.
void mariaLetGo(st_mysql* connection, int status, const MariaContinue& cont, st_mysql_res* result = nullptr);

// Waits for the socket as status asks (MYSQL_WAIT_READ, _WRITE, _EXCEPT,
// _TIMEOUT) for at most ms; gives the MYSQL_WAIT_... that came, 0 for none.
// timeoutDue: the library's own timeout has passed.
int mariaWaitSocket(int socket, int status, int ms, bool timeoutDue);
