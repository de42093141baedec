// One connection to an ODBC data source and the thread its driver calls run
// on. A driver's calls block until the database answers, so each runs on the
// link's own thread while the caller waits a few milliseconds at a time,
// asking the engine's WorkCheck between waits: the window paints meanwhile,
// and a stop reaches the driver as SQLCancel (which ODBC lets another thread
// call on an executing statement). The calls run one after another, in the
// order they were given, so every handle is used by one thread at a time and
// freed after its last call.
//
// The link keeps one thread for all its calls rather than a thread a call
// (OffThreadCall): a driver's handles are used in order, and freed only
// after the last call on them has returned, even one let go.
//
// A call the driver does not end after a stop is let go: the caller goes on
// at once, the link is lost (the next statement connects again), and the
// thread frees the connection's handles when the call has ended on its own.
// So a call must own, or share, everything it touches (buffers, the spool):
// nothing on the caller's stack.
//
// Whatever a call fails with stays on the thread: run() raises it on the
// caller's as an EDBEngineError (a shortage of memory as "Out of memory"),
// and a failure of a job given with post() is dropped.
//
// The link's end waits for its thread's last calls (the disconnect) at most
// kStopCapMs: a driver that does not return by then keeps the thread, which
// ends when the call returns, and nothing holds the program on its way out.
// Such threads are counted (lettingGo); once the program is ending, a thread
// left so makes no further call into the driver manager.
#pragma once

#include "engine/servercall.h"
#include "engine/stoppolicy.h"
#include "engine/workcheck.h"
#include "core/timing.h"

#include <sql.h>

#include <QString>
#include <atomic>
#include <functional>
#include <memory>


// Its states (state()), each a reading of its fields:
//
//            run()                 the job ends (or fails: raised to the caller)
//   Ready ----------> Calling ---------------------------------------------> Ready
//     |                  | a stop the driver does not answer within the cap
//     |                  v
//     `------------->  Lost: for good; no call is run, post() still frees handles
//      the driver says the connection is gone (setLost)
//
//   Ready or Lost -- the link ends --> its thread joined once its last jobs are
//   done (within kStopCapMs unless Lost), or left alone, counted in
//   lettingGo, to end when its call returns.
//
// Invariants: the thread runs while the link lives; jobs end in the order
// given, each once; a connected connection has its handles, a connection
// its environment; Calling only while usable; in Ready every call run()
// gave has ended.
class OdbcLink {
public:
    using Job = std::function<void()>;

    enum class State {
        Ready,     // no call of run() under way
        Calling,   // run() waits for its job
        Lost,      // a call let go, or the connection gone: nothing more is run
    };
    State state() const;
    bool invariantsHold() const;

    // How the link stops the call it runs, from the waiting thread: cancel
    // cancels it in the driver (SQLCancel, through cancelOffThread); leave
    // asks it to end between two rows (a flag the call reads).
    struct StopMeans {
        Job cancel;
        Job leave;
    };

    // How a call ended for the caller.
    enum class Outcome {
        Ended,       // it ended, no stop asked
        EndedStopped,// it ended after a stop was asked
        LetGo,       // it did not end after the stop; the link is lost
    };

    OdbcLink(QString alias, const std::function<void(bool)>* report, WorkCheck& check);
    ~OdbcLink();
    OdbcLink(const OdbcLink&) = delete;
    OdbcLink& operator=(const OdbcLink&) = delete;

    // Runs job on the link's thread and waits for it, asking the WorkCheck
    // with the policy's stage and the rows that *rows counts (none without
    // it). A stop, as the policy says: Cancel cancels the call at once;
    // Leave asks it to leave at once, and cancels it when it goes on
    // kStopGraceMs; LetEnd lets it end. A call not ended the policy's cap
    // after the stop is let go. What the job failed with is raised here
    // (raiseThreadFailure) when it ended.
    Outcome run(Job job, const StopPolicy& policy, const StopMeans& means = {},
                const std::atomic<qint64>* rows = nullptr);

    // Gives job to the thread without waiting for it (freeing a statement).
    void post(Job job);

    // Runs cancel (SQLCancel) on a thread of its own: a driver's cancel may
    // wait on the server (psqlODBC's waits for the server to close the
    // cancel connection), and a server gone silent would hold the window.
    // Until it returns the link's thread takes no job, so no handle it was
    // given is freed beneath it; it counts among the calls let go.
    void cancelOffThread(Job cancel);

    // The connection's handles, made and connected by the engine in a job;
    // used only inside jobs. Freed by the thread as the link ends.
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
    bool connected = false;

    // The driver's identifier quote (SQL_IDENTIFIER_QUOTE_CHAR); blank when
    // the data source does not quote identifiers.
    QString identifierQuote = QStringLiteral("\"");
    // Whether the driver reads a bound column with SQLGetData in a block of
    // rows (SQL_GD_BOUND and SQL_GD_BLOCK): then a text or byte string longer
    // than its bound array is read again whole, and such columns are bound.
    bool getDataOfBoundRows = false;
    // Whether it also reads a column before the last bound one
    // (SQL_GD_ANY_COLUMN): then a long column does not stop the binding of
    // those after it, and their rows come a block a fetch.
    bool getDataAnyColumn = false;

    const QString& alias() const { return m_alias; }
    const std::function<void(bool)>* report() const { return m_report; }
    WorkCheck& check() const { return m_check; }

    // False once the link was given up (a call let go) or the driver said
    // the connection is gone.
    bool usable() const { return !m_lost; }
    void setLost() { m_lost = true; }

    // Milliseconds: the caller waits kPollMs at a time; a stopped call is
    // awaited kStopCapMs; a read stopped between rows is cancelled in the
    // driver after kStopGraceMs.
    static constexpr int kPollMs = timing::kWorkPaceMs;
    static constexpr int kStopCapMs = timing::kStopWithinMs;
    static constexpr int kStopGraceMs = timing::kFetchGraceMs;

    // Threads of links that are gone, whose driver had not returned from a
    // call when they went: each ends when its call returns. At most
    // kMostLettingGo: a connect beyond that is refused until one has ended.
    static int lettingGo();
    static constexpr int kMostLettingGo = 8;

private:
    struct Queue;

    QString m_alias;
    const std::function<void(bool)>* m_report;
    WorkCheck& m_check;
    std::shared_ptr<Queue> m_queue;
    bool m_lost = false;
    bool m_calling = false;       // inside run()
    quint64 m_lastCall = 0;       // the ticket of run()'s last job
};
