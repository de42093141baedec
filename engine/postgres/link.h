// One libpq connection to a server database. The connection object and every
// statement and cursor made on it share it, so a connection replaced after it
// broke stays valid for whatever still holds it. Every wait goes through the
// link's one waiting loop, wait(until, policy): the connection never blocks
// (libpq's non-blocking mode), the loop waits on its socket (or on a cancel
// request) a few milliseconds at a time and, between waits, asks the
// engine's WorkCheck or only lets the window paint, as the policy says.
// Every call to the server goes through a ServerCall, which tells the engine
// before and after it.
//
// The link's states:
//
//        send                      last result taken
//   Idle ------> Command under way --------------------> Idle
//    |  \                 |   stop: cancel request sent      ^
//    |   \                v                                  |
//    |    \          Cancel in flight ---- server took it ---+
//    |     \              |
//    |      `-------------+---- no answer in time / broken --> Gone
//
// Idle: no results awaited (m_taking empty). Under way: m_taking holds the
// results taken so far. Cancel in flight: a cancel request not yet taken by
// the server (m_cancel); no command is sent before it is. Gone: the
// connection was let go (handle() null); nothing is under way or in flight,
// and every command raises. Independently, the connection's next command may
// have an owner (setNextCommandOwner): a command it left under way, which it
// ends before anyone else's command is sent.
#pragma once

#include "engine/servercall.h"
#include "engine/postgres/cancel.h"
#include "engine/postgres/encoding.h"
#include "engine/postgres/results.h"
#include "core/timing.h"
#include "engine/stoppolicy.h"
#include "engine/workcheck.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>


// How the link answers a stop asked while a command's results are awaited:
// a command carried out is cancelled on the server; a command being read row
// by row (FETCH) stops between two rows once rows flow, and the rest of its
// rows stay under way on the connection to be taken later.
class PgLink {
public:
    using Sender = std::function<int(PGconn*)>;

    // Takes the connected handle and makes it non-blocking; report is the
    // engine's onServerCall, and it and check outlive the link.
    PgLink(PGconn* connection, QString alias, const std::function<void(bool)>* report, WorkCheck& check);
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // Null once the connection has been let go (a server that did not answer a stop).
    PGconn* handle() const { return m_connection; }
    const QString& alias() const { return m_alias; }
    const std::function<void(bool)>* report() const { return m_report; }

    // False once the connection is known to be gone. A server that closed an
    // idle connection is noticed here without a round trip: its socket reads
    // as closed.
    bool usable();

    // What a command asks of the server: work of the user's (a statement),
    // or only an answer, which a server gives at once (a Parse, a BEGIN).
    // Through a pooler, a wait for the answer to the latter is a wait for a
    // free server connection, and is told as such (WorkStage::AwaitingServer).
    enum class Asks { Work, Answer };

    // Runs one or more commands; returns the last one's result or raises its
    // failure (the first failure of several commands).
    PgResult exec(const QByteArray& sql, Asks asks = Asks::Work);

    // Sends the command sender makes (a PQsend... call) and takes all its
    // results: the last completed one, or raises the first failure. With
    // onRow, rows come one by one (single-row mode) to onRow. A stop cancels
    // the command and raises EStopped.
    PgResult command(const Sender& sender, const PgRowSink& onRow = {}, Asks asks = Asks::Work);

    // A command whose rows are read row by row: sendRows sends it, takeRows
    // takes its results. rowsBefore: the rows of the result taken before it.
    // A stop before the first row cancels it; after, takeRows raises EStopped
    // and the rest stays under way (pending), for the next takeRows.
    void sendRows(const Sender& sender, qint64 rowsBefore);
    PgResult takeRows(const PgRowSink& onRow, qint64 rowsBefore);
    bool pending() const { return m_taking.has_value(); }

    // A short command on a result being read (a MOVE, a FETCH of a window's
    // rows): sendStep sends it, takeStep takes its results. A stop asked
    // meanwhile lets the command end, for kStopCapMs at most, and is told in
    // the answer, so that the caller learns what the command did before it
    // gives the stop; a command that does not end by then is cancelled
    // (EStopped). rowsBefore: the rows of the result passed so far.
    struct Step {
        PgResult result;
        bool stopAsked = false;
    };
    void sendStep(const QByteArray& sql, qint64 rowsBefore);
    Step takeStep(qint64 rowsBefore);

    // Ends the command under way: takes its rest (rows to onRow) for as long
    // as the server takes to send it; once the user asks to stop, cancels it,
    // and lets the connection go when even that is not answered. Never
    // raises; true when the command ended well.
    bool endQuietly(const PgRowSink& onRow);

    // The owner of the connection's next command: whoever left a command
    // under way (a FETCH stopped between two rows) gives endIt, which is run
    // once, before any other command is sent, to end that command. An owner
    // that ends the command itself clears it with nullptr.
    void setNextCommandOwner(std::function<void()> endIt) { m_nextCommandOwner = std::move(endIt); }

    // Runs sql (for cleaning up); on failure gives nothing and raises
    // nothing. Waits for the server's answer as long as it takes, unless the
    // user asks to stop: then a moment at most, and a server that has not
    // answered by then loses the connection.
    void execQuietly(const QByteArray& sql);

    // Puts ISO dates and times back when a statement has set another
    // DateStyle (the server tells each change): the fields read dates in ISO
    // form only. Called before each statement.
    void keepIsoDates();

    // Whether the connection goes through a connection pooler (pgbouncer,
    // pgpool-II) rather than to a server's own backend: the process id in
    // the cancel key it gave is no process's (a pooler makes its own keys),
    // or differs from the backend's own (noteBackend). A stop is then waited
    // for up to kPooledStopCapMs: a pooler passes a cancel on late, or drops
    // it while the statement waits for a free server connection. Esc again
    // (WorkCheck::letGo) ends any wait for a stop's answer at once, letting
    // the connection go.
    bool pooled() const { return m_pooled; }
    void noteBackend(qint64 backendPid);
    static constexpr int kPooledStopCapMs = timing::kPooledStopWithinMs;
    static constexpr int kMostProcessId = 1 << 22;

    // The session's client encoding, as the server last told it. One the
    // program cannot read (SQL_ASCII, which gives stored bytes as they are,
    // or one without a converter here) is changed to UTF8, in which the
    // server checks and converts every text it sends. Called before each
    // statement, since a statement may set another.
    void followEncoding();
    const std::shared_ptr<const PgEncoding>& encoding() const { return m_encoding; }

    // A cursor name not used before on this connection.
    QByteArray nextCursorName();

    // What one unit of money is worth in the money type's text: 100 when
    // amounts show two decimals. Asked of the server, whose monetary locale
    // decides it.
    qint64 moneyScale();

    // Milliseconds. A stopped command's end is awaited while the server sends
    // something at least every kStopGraceMs, up to kStopCapMs; a server
    // silent that long loses the connection. A cancel request sent is awaited
    // kStopCapMs before the next command, kQuietMs before one for cleaning up.
    static constexpr int kStopGraceMs = timing::kStopSilenceMs;
    static constexpr int kStopCapMs = timing::kStopWithinMs;
    static constexpr int kQuietMs = timing::kCancelBeforeCleanupMs;

    // The link's state is one of those drawn above.
    bool invariantsHold() const;

private:
    // What a wait waits for: libpq's output sent, the command's last result
    // taken (rows to the wait's onRow), the cancel request taken.
    enum class Until { Sent, Answered, CancelTaken };
    // How a wait treats a stop and time. stop: the caller's policy; while
    // the stop is asked (not Unasked), the wait asks the WorkCheck and ends
    // when it says stop; otherwise it only lets the window paint. The stage
    // told is Reading once rows have come when the stop leaves the rows
    // (Leave). silentMs: the longest the server may send nothing; capMs:
    // the longest the wait lasts (0: no limit).
    struct WaitPolicy {
        StopPolicy stop;
        int silentMs = 0;
        int capMs = 0;

        static WaitPolicy heeding(WorkStage stage, qint64 rowsBefore = 0)
        {
            return {{OnStop::Cancel, stage, rowsBefore}};
        }
        // A stop has been asked: the server is given so long to answer.
        static WaitPolicy afterStop(int silentMs, int capMs) { return {{OnStop::Unasked}, silentMs, capMs}; }
        static WaitPolicy stopGrace() { return afterStop(kStopGraceMs, kStopCapMs); }
    };
    enum class WaitEnd { Reached, Stopped, OutOfTime };
    WaitEnd wait(Until until, const WaitPolicy& policy, const PgRowSink& onRow = {});
    bool reached(Until until, const PgRowSink& onRow);
    bool awaitEvent(Until until, int ms);
    WorkStage stageOf(const WaitPolicy& policy, qint64 rows) const;

    void send(const Sender& sender, bool singleRow, WorkStage stage, qint64 rows);
    void awaitCancelTaken(int ms);
    // Takes the command's results as stop says: a stop cancels the command
    // (Cancel); leaves its rest under way once rows flow, stopping between
    // two rows (Leave); or lets it end, for the stop's cap at most, before
    // cancelling it, telling the stop through stopAsked (LetEnd).
    PgResult take(const PgRowSink& onRow, const StopPolicy& stop, bool* stopAsked = nullptr);
    PgResult stopCommand(const PgRowSink& onRow);
    enum class Settled { Taken, LetGo, OutOfTime };
    Settled settleCancel();
    PgResult outcome();
    void endNextCommandOwner();
    void abandon();

    PGconn* m_connection;
    QString m_alias;
    const std::function<void(bool)>* m_report;
    WorkCheck& m_check;
    int m_cursors = 0;
    std::optional<PgResults> m_taking;   // the results of the command under way
    // The last cancel request sent, until the server has taken it: one that
    // arrives after its command ended would stop the next.
    std::optional<PgCancelRequest> m_cancel;
    std::function<void()> m_nextCommandOwner;
    std::shared_ptr<const PgEncoding> m_encoding;
    bool m_pooled = false;
};
