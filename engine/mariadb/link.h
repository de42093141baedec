// One Connector/C connection to a MariaDB or MySQL server. The connection
// object and every statement and cursor made on it share it. The library
// runs non-blocking (MYSQL_OPT_NONBLOCK), over TLS too: each call is started
// and continued as its socket becomes ready, and the one waiting loop
// (mariaWait, wait.h) waits on the socket a pace at a time and asks the
// engine's WorkCheck between waits, so the window paints and Esc is heard
// without a thread. Each caller states its stop policy (StopPolicy): what a
// stop does and by when the call must have ended. A stop is answered by the server's
// own KILL QUERY, sent on a second, short-lived connection as the same user;
// a server that does not answer it within kStopCapMs loses the connection.
#pragma once

#include "engine/servercall.h"
#include "target.h"
#include "wait.h"

#include "core/timing.h"
#include "engine/stoppolicy.h"
#include "engine/workcheck.h"

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

struct st_mysql;
struct st_mysql_res;

// Its states (state()), each a reading of its fields:
//
//          a result left with rows unread (setResultOwner)
//   Idle --------------------------------------------------> ResultOpen
//    |  ^                                                        |
//    |  `--- the result ended (by its owner, or runBeforeNext) --'
//    |
//    |-- a call failed for a lost connection (markLost), or the server closed
//    |   it while idle (usable) --> Lost: the handle stays, nothing is sent on it
//    |
//   any state -- a stop the server did not answer, a clean-up past its cap
//                (abandon) --> LetGo: no handle, for good
//
// Invariants: without a handle the link is lost and no result is open; an
// open result has one owner, which ends it before anything else is sent.
class MariaLink {
public:
    enum class State {
        Idle,         // connected, nothing under way between calls
        ResultOpen,   // a result's rows are still coming: its owner ends it first
        Lost,         // the connection is known to be gone; the handle is closed with the link
        LetGo,        // the handle is closed: every call on the link fails
    };
    State state() const;
    bool invariantsHold() const;

    MariaLink(st_mysql* connection, MariaTarget target, QString alias, const std::function<void(bool)>* report,
              WorkCheck& check);
    ~MariaLink();
    MariaLink(const MariaLink&) = delete;
    MariaLink& operator=(const MariaLink&) = delete;

    // Null once the connection has been let go.
    st_mysql* handle() const { return m_connection; }
    // The connection's socket, -1 without one.
    int socket() const;
    const QString& alias() const { return m_alias; }
    const std::function<void(bool)>* report() const { return m_report; }
    WorkCheck& check() const { return m_check; }

    // False once the connection is known to be gone: lost in a call, let go
    // after a stop, or closed by the server while idle (its socket reads).
    bool usable();
    // A call failed because the connection is gone.
    void markLost() { m_lost = true; }

    // Awaits the call that status (from a ..._start) says is under way, as
    // policy says (mariaWait); a Cancel is sent as KILL QUERY (killQuery),
    // and one the server does not answer within the policy's cap lets the
    // connection go and raises EStopped.
    MariaWaitOutcome await(int status, const MariaContinue& cont, const StopPolicy& policy);

    // Awaits a call until the deadline, the window painting; false when it
    // did not end by then (the call is then still under way).
    bool awaitFor(int& status, const MariaContinue& cont, QDeadlineTimer deadline);

    // KILL QUERY for this connection's statement, from a second connection;
    // by the deadline, or not at all.
    void killQuery(QDeadlineTimer deadline);

    // Lets the connection go at once: every read and write on it fails from
    // now on, so a call under way (cont, from status) ends at once; it is
    // taken to its end before the handle is closed, and so is result (an
    // unbuffered result of the connection), which is freed.
    void abandon(int status = 0, const MariaContinue& cont = {}, st_mysql_res* result = nullptr);

    // Takes the answers that may follow a statement's result (a CALL ends
    // with one more), dropping any rows; until the deadline at most, after
    // which the connection is let go.
    void takeRemainingResults(QDeadlineTimer deadline = QDeadlineTimer(kStopCapMs));

    // The owner of a result left unread (a cursor), and how it ends the
    // result: before the next statement is sent, once (runBeforeNext). A
    // null owner: the result has ended.
    void setResultOwner(const void* owner, std::function<void()> end);
    const void* resultOwner() const { return m_resultOwner; }
    void runBeforeNext();

    // Milliseconds: one wait on the socket at most, and how long a stopped
    // call may take to end before the connection is let go.
    static constexpr int kPollMs = kMariaPollMs;
    static constexpr int kStopCapMs = timing::kStopWithinMs;

private:
    st_mysql* m_connection;
    MariaTarget m_target;
    QString m_alias;
    const std::function<void(bool)>* m_report;
    WorkCheck& m_check;
    bool m_lost = false;
    const void* m_resultOwner = nullptr;   // the open result's, null for none
    std::function<void()> m_endResult;     // how its owner ends it
};
