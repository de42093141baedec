// One Connector/C connection to a MariaDB or MySQL server. The connection
// object and every statement and cursor made on it share it. The library
// runs non-blocking (MYSQL_OPT_NONBLOCK): each call is started and continued
// as its socket becomes ready, and the link's one waiting loop waits on the
// socket a few milliseconds at a time and asks the engine's WorkCheck
// between waits, so the window paints and Esc is heard without a thread.
// A stop is answered by the server's own KILL QUERY, sent on a second,
// short-lived connection as the same user; a server that does not answer it
// within kStopCapMs loses the connection.
#pragma once

#include "engine/servercall.h"
#include "target.h"

#include "engine/workcheck.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

struct st_mysql;
struct st_mysql_res;


class MariaLink {
public:
    // Continues the library's call under way with the socket's readiness
    // (MYSQL_WAIT_...); gives the call's new status, 0 once it has ended.
    using Continue = std::function<int(int ready)>;

    // What a stop asked while a call is awaited does: kill the statement on
    // the server and await the call's end (Kill), or leave the call under way
    // to be continued later (Leave: a row being read; the rows read stay).
    enum class OnStop { Kill, Leave };
    struct Outcome {
        int status = 0;          // 0: the call ended; else it is still under way (Leave)
        bool stopAsked = false;  // the user asked to stop while it ran
    };

    MariaLink(st_mysql* connection, MariaTarget target, QString alias, const std::function<void(bool)>* report,
              WorkCheck& check);
    ~MariaLink();
    MariaLink(const MariaLink&) = delete;
    MariaLink& operator=(const MariaLink&) = delete;

    // Null once the connection has been let go.
    st_mysql* handle() const { return m_connection; }
    const QString& alias() const { return m_alias; }
    const std::function<void(bool)>* report() const { return m_report; }
    WorkCheck& check() const { return m_check; }

    // False once the connection is known to be gone: lost in a call, let go
    // after a stop, or closed by the server while idle (its socket reads).
    bool usable();
    // A call failed because the connection is gone.
    void markLost() { m_lost = true; }

    // Awaits the call that status (from a ..._start) says is under way.
    Outcome await(int status, const Continue& cont, WorkStage stage, qint64 rows, OnStop onStop);

    // Awaits a call for at most ms, the window painting; false when it did
    // not end by then (the call is then still under way).
    bool awaitFor(int& status, const Continue& cont, int ms);

    // KILL QUERY for this connection's statement, from a second connection;
    // within kStopCapMs, or not at all.
    void killQuery();

    // Lets the connection go at once: every read and write on it fails from
    // now on, so a call under way (cont, from status) ends at once; it is
    // taken to its end before the handle is closed, and so is result (an
    // unbuffered result of the connection), which is freed.
    void abandon(int status = 0, const Continue& cont = {}, st_mysql_res* result = nullptr);

    // Takes the answers that may follow a statement's result (a CALL ends
    // with one more), dropping any rows; for a moment at most, after which
    // the connection is let go.
    void takeRemainingResults();

    // Called before the next statement is sent, once: the owner of a result
    // left unread (a cursor) ends it there.
    void setBeforeNext(std::function<void()> hook) { m_beforeNext = std::move(hook); }
    void runBeforeNext();

    // Milliseconds: one wait on the socket at most, and how long a stopped
    // call may take to end before the connection is let go.
    static constexpr int kPollMs = 10;
    static constexpr int kStopCapMs = 500;

private:
    st_mysql* m_connection;
    MariaTarget m_target;
    QString m_alias;
    const std::function<void(bool)>* m_report;
    WorkCheck& m_check;
    bool m_lost = false;
    std::function<void()> m_beforeNext;
};

// One call of the library under way: waits for what it waits for and
// continues it, a slice of time at a time, keeping the library's own timeout.
class MariaWait {
public:
    MariaWait(st_mysql* connection, int status);
    int status() const { return m_status; }
    // Waits ms at most; continues the call when its socket is ready or its
    // timeout is due.
    void step(const MariaLink::Continue& cont, int ms);

private:
    void set(int status);

    st_mysql* m_connection;
    int m_status = 0;
    qint64 m_timeoutAt = -1;
    QElapsedTimer m_clock;
};

// Lets a connection go at once, its call under way (status, cont) ended first.
void mariaLetGo(st_mysql* connection, int status, const MariaLink::Continue& cont, st_mysql_res* result = nullptr);

// Waits for the socket as status asks (MYSQL_WAIT_READ, _WRITE, _EXCEPT,
// _TIMEOUT) for at most ms; gives the MYSQL_WAIT_... that came, 0 for none.
// timeoutDue: the library's own timeout has passed.
int mariaWaitSocket(int socket, int status, int ms, bool timeoutDue);
