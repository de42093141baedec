#include "engine/postgres/link.h"
#include "engine/sqlstate.h"

#include "engine/engineerror.h"
#include "engine/postgres/cancel.h"
#include "engine/postgres/error.h"
#include "engine/postgres/socket.h"

#include <QElapsedTimer>
#include <poll.h>

PgLink::PgLink(PGconn* connection, QString alias, const std::function<void(bool)>* report, WorkCheck& check)
    : m_connection(connection), m_alias(std::move(alias)), m_report(report), m_check(check)
{
    // Sending never blocks either: a server that stops reading holds the
    // send loop, which asks the WorkCheck.
    PQsetnonblocking(m_connection, 1);
    // A server's cancel key starts with its backend's process id, which no
    // system makes beyond 2^22; a pooler's key is random bytes.
    const int keyPid = PQbackendPID(m_connection);
    m_pooled = keyPid <= 0 || keyPid > kMostProcessId;
}

void PgLink::noteBackend(qint64 backendPid)
{
    if (backendPid != PQbackendPID(m_connection))
        m_pooled = true;
}

PgLink::~PgLink()
{
    // libpq overwrites the password it keeps before freeing it. Non-blocking,
    // its goodbye to the server never waits.
    if (m_connection)
        PQfinish(m_connection);
}

bool PgLink::usable()
{
    Q_ASSERT(invariantsHold());
    awaitCancelTaken(kStopCapMs);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK)
        return false;
    // Readable while idle means the server said something unasked: a
    // notification, or its last words before it closed the connection, and
    // then the end of the stream, which libpq takes for a lost connection.
    for (int reads = 0; reads < 16 && pgWaitSocket(PQsocket(m_connection), POLLIN, 0); ++reads)
        if (!PQconsumeInput(m_connection))
            break;
    return PQstatus(m_connection) == CONNECTION_OK;
}

bool PgLink::invariantsHold() const
{
    if (!m_connection)
        return !m_taking && !m_cancel;   // Gone
    return true;   // Idle, under way, with or without a cancel in flight
}

PgResult PgLink::exec(const QByteArray& sql, Asks asks)
{
    ServerCall call(m_report);
    PgResult last = command([&sql](PGconn* connection) { return PQsendQuery(connection, sql.constData()); }, {}, asks);
    if (!last)
        throw pgError(nullptr, m_connection);
    return last;
}

PgResult PgLink::command(const Sender& sender, const PgRowSink& onRow, Asks asks)
{
    const WorkStage stage = asks == Asks::Answer && m_pooled ? WorkStage::AwaitingServer : WorkStage::Running;
    send(sender, bool(onRow), stage, 0);
    return take(onRow, {OnStop::Cancel, stage});
}

void PgLink::sendRows(const Sender& sender, qint64 rowsBefore)
{
    send(sender, true, rowsBefore > 0 ? WorkStage::Reading : WorkStage::Running, rowsBefore);
}

PgResult PgLink::takeRows(const PgRowSink& onRow, qint64 rowsBefore)
{
    Q_ASSERT(m_taking);
    return take(onRow, {OnStop::Leave, WorkStage::Running, rowsBefore});
}

void PgLink::sendStep(const QByteArray& sql, qint64 rowsBefore)
{
    send([&sql](PGconn* connection) { return PQsendQuery(connection, sql.constData()); }, false, WorkStage::Reading,
         rowsBefore);
}

PgLink::Step PgLink::takeStep(qint64 rowsBefore)
{
    Q_ASSERT(m_taking);
    Step step;
    step.result = take({}, {OnStop::LetEnd, WorkStage::Reading, rowsBefore, kStopCapMs}, &step.stopAsked);
    if (!step.result)
        throw pgError(nullptr, m_connection);
    return step;
}

// The one waiting loop: until what is awaited has come, the policy's time
// has run out, or (when the policy heeds it) a stop is asked.
PgLink::WaitEnd PgLink::wait(Until until, const WaitPolicy& policy, const PgRowSink& onRow)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastInput = 0;
    while (!reached(until, onRow)) {
        const qint64 now = clock.elapsed();
        qint64 rest = kPgPollMs;
        if (policy.silentMs > 0)
            rest = std::min(rest, policy.silentMs - (now - lastInput));
        if (policy.capMs > 0)
            rest = std::min(rest, policy.capMs - now);
        if (rest <= 0)
            return WaitEnd::OutOfTime;
        const qint64 rows = policy.stop.rows + (m_taking ? m_taking->rows() : 0);
        if (policy.stop.onStop == OnStop::Unasked) {
            m_check.letPaint(stageOf(policy, rows), rows);
            if (m_check.letGo())
                return WaitEnd::OutOfTime;
        } else if (!m_check.keepGoing(stageOf(policy, rows), rows)) {
            return WaitEnd::Stopped;
        }
        if (awaitEvent(until, int(rest)))
            lastInput = clock.elapsed();
    }
    return WaitEnd::Reached;
}

bool PgLink::reached(Until until, const PgRowSink& onRow)
{
    switch (until) {
    case Until::Sent:
        // A failed connection counts as sent: taking the results reports it.
        return PQflush(m_connection) <= 0;
    case Until::Answered:
        return m_taking->takeArrived(m_connection, onRow);
    case Until::CancelTaken:
        return m_cancel->awaitTaken(0);
    }
    return true;
}

// Waits ms at most for what may bring the awaited nearer; true when the
// server sent something.
bool PgLink::awaitEvent(Until until, int ms)
{
    if (until == Until::CancelTaken) {
        m_cancel->awaitTaken(ms);
        return false;
    }
    const short events = until == Until::Sent ? POLLIN | POLLOUT : POLLIN;
    if (!(pgWaitSocket(PQsocket(m_connection), events, ms) & POLLIN))
        return false;
    PQconsumeInput(m_connection);
    return true;
}

WorkStage PgLink::stageOf(const WaitPolicy& policy, qint64 rows) const
{
    const bool rowsFlow = rows > 0 && m_taking && !m_taking->failure();
    return policy.stop.onStop == OnStop::Leave && rowsFlow ? WorkStage::Reading : policy.stop.stage;
}

void PgLink::send(const Sender& sender, bool singleRow, WorkStage stage, qint64 rows)
{
    endNextCommandOwner();
    if (!m_connection)
        throw pgConnectionClosed();
    Q_ASSERT(!m_taking);
    // A stop holds until the work ends: nothing more is sent for it.
    if (!m_check.keepGoing(stage, rows))
        throw pgStoppedByDriver();
    awaitCancelTaken(kStopCapMs);
    if (!m_connection)
        throw pgConnectionClosed();
    if (!sender(m_connection))
        throw pgError(nullptr, m_connection);
    if (singleRow)
        PQsetSingleRowMode(m_connection);
    m_taking.emplace();
    // A stop while the server is not reading waits a moment for it, then
    // lets the connection go; once sent, taking the results sees the stop.
    if (wait(Until::Sent, WaitPolicy::heeding(stage, rows)) == WaitEnd::Stopped &&
        wait(Until::Sent, WaitPolicy::afterStop(0, kStopGraceMs)) != WaitEnd::Reached) {
        abandon();
        throw pgStoppedUnanswered();
    }
    Q_ASSERT(invariantsHold());
}

PgResult PgLink::take(const PgRowSink& onRow, const StopPolicy& stop, bool* stopAsked)
{
    const WaitPolicy policy{stop};
    if (wait(Until::Answered, policy, onRow) == WaitEnd::Stopped) {
        const qint64 rows = stop.rows + m_taking->rows();
        if (stop.onStop == OnStop::Leave && stageOf(policy, rows) == WorkStage::Reading)
            throw EStopped(pgSqlStateCode(sqlstate::kQueryCanceled));   // the rest stays under way
        if (stop.onStop == OnStop::LetEnd) {
            *stopAsked = true;
            if (wait(Until::Answered, WaitPolicy::afterStop(stop.capMs, stop.capMs), onRow) != WaitEnd::Reached)
                return stopCommand(onRow);
        } else {
            return stopCommand(onRow);
        }
    }
    return outcome();
}

// Cancels the command under way and takes its end. What the server finished
// before the cancel reached it stands as it came.
PgResult PgLink::stopCommand(const PgRowSink& onRow)
{
    m_cancel.emplace(m_connection);
    const WaitPolicy policy = m_pooled ? WaitPolicy::afterStop(kPooledStopCapMs, kPooledStopCapMs) : WaitPolicy::stopGrace();
    if (wait(Until::Answered, policy, onRow) != WaitEnd::Reached) {
        abandon();
        if (m_check.letGo())
            throw pgStoppedNotAwaited();
        throw m_pooled ? pgStoppedUnansweredThroughPooler() : pgStoppedUnanswered();
    }
    const PGresult* failure = m_taking->failure();
    if (failure && pgResultCode(failure) == pgSqlStateCode(sqlstate::kQueryCanceled)) {
        const EStopped stopped = pgStopped(failure, m_connection);
        m_taking.reset();
        if (settleCancel() == Settled::LetGo)
            throw pgStoppedNotAwaited();
        throw stopped;
    }
    PgResult ended = outcome();
    settleCancel();
    return ended;
}

// Once the command's end has come, what is left of a stop is the cancel
// request's own end. A server takes the request before the command ends; a
// pooler may keep its end of the request open a while after passing it on
// (pgpool-II does, for about a second), which is waited for as a pooler's
// answer is, the window painting. Not taken by then, or Esc pressed again:
// the connection is let go, since the request would stop whatever the
// connection carries out when it comes.
PgLink::Settled PgLink::settleCancel()
{
    if (!m_cancel || !m_connection)
        return Settled::Taken;
    if (wait(Until::CancelTaken, WaitPolicy::afterStop(0, kPooledStopCapMs)) != WaitEnd::Reached) {
        const Settled why = m_check.letGo() ? Settled::LetGo : Settled::OutOfTime;
        abandon();
        return why;
    }
    m_cancel.reset();
    return Settled::Taken;
}

PgResult PgLink::outcome()
{
    PgResults taken = std::move(*m_taking);
    m_taking.reset();
    return taken.outcome(m_connection);
}

// Before the next command: waits ms at most for the server to take the last
// cancel request sent (the backend ignores one that comes while it waits for
// a command), and lets the connection go when it has not, since the request
// would stop whatever the connection carries out when it comes.
void PgLink::awaitCancelTaken(int ms)
{
    if (!m_cancel)
        return;
    if (wait(Until::CancelTaken, WaitPolicy::afterStop(0, m_pooled ? std::max(ms, kPooledStopCapMs) : ms))
        != WaitEnd::Reached) {
        abandon();
        return;
    }
    m_cancel.reset();
}

bool PgLink::endQuietly(const PgRowSink& onRow)
{
    if (!m_taking)
        return true;
    if (!m_connection) {
        m_taking.reset();
        return false;
    }
    // Finishing keeps a transaction of the user's whole; a cancel would abort
    // it. A slow server is waited for: letting the connection go would end
    // the server's session with it. Once a stop is asked, the server is given
    // a stopped command's time, then the command is cancelled.
    WaitEnd end = wait(Until::Answered, WaitPolicy::heeding(WorkStage::Running), onRow);
    if (end == WaitEnd::Stopped)
        end = wait(Until::Answered, WaitPolicy::stopGrace(), onRow);
    if (end != WaitEnd::Reached) {
        m_cancel.emplace(m_connection);
        end = wait(Until::Answered, WaitPolicy::stopGrace(), onRow);
    }
    if (end != WaitEnd::Reached) {
        abandon();
        return false;
    }
    const bool well = !m_taking->failure();
    m_taking.reset();
    return settleCancel() == Settled::Taken && well;
}

void PgLink::execQuietly(const QByteArray& sql)
{
    endNextCommandOwner();
    awaitCancelTaken(kQuietMs);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK)
        return;
    ServerCall call(m_report);
    if (!PQsendQuery(m_connection, sql.constData()))
        return;
    m_taking.emplace();
    // Not cancelled: a COMMIT or ROLLBACK cut short is the server's to end,
    // which it does when the connection goes. Sent and answered for as long
    // as the server takes; once a stop is asked, for a stopped command's time.
    WaitEnd end = wait(Until::Sent, WaitPolicy::heeding(WorkStage::Running));
    if (end == WaitEnd::Stopped)
        end = wait(Until::Sent, WaitPolicy::afterStop(0, kStopGraceMs));
    if (end == WaitEnd::Reached) {
        end = wait(Until::Answered, WaitPolicy::heeding(WorkStage::Running));
        if (end == WaitEnd::Stopped)
            end = wait(Until::Answered, WaitPolicy::stopGrace());
    }
    if (end != WaitEnd::Reached) {
        abandon();
        return;
    }
    m_taking.reset();
}

void PgLink::endNextCommandOwner()
{
    if (!m_nextCommandOwner)
        return;
    const std::function<void()> endIt = std::move(m_nextCommandOwner);
    m_nextCommandOwner = nullptr;
    endIt();
}

// Lets the connection go: the server ends the backend's work when it sees the
// connection closed. The link reports itself not usable from then on.
void PgLink::abandon()
{
    m_taking.reset();
    m_cancel.reset();   // whatever it stops, it is not ours any more
    PQfinish(m_connection);
    m_connection = nullptr;
}

void PgLink::keepIsoDates()
{
    const char* style = PQparameterStatus(m_connection, "DateStyle");
    if (!style || !QByteArray(style).startsWith("ISO"))
        exec("SET DateStyle TO ISO");
}

void PgLink::followEncoding()
{
    if (m_encoding && m_encoding->name() == PQparameterStatus(m_connection, "client_encoding"))
        return;
    m_encoding = pgClientEncoding(m_connection);
    if (m_encoding->known())
        return;
    exec("SET client_encoding TO 'UTF8'");
    m_encoding = pgClientEncoding(m_connection);
}

QByteArray PgLink::nextCursorName()
{
    return "velmora_rows_" + QByteArray::number(++m_cursors);
}

qint64 PgLink::moneyScale()
{
    // The digits of one unit of money, whatever the locale's symbols and
    // separators: "$1.00" gives 100.
    const PgResult result = exec("SELECT CAST(1 AS money)");
    qint64 scale = 0;
    if (PQntuples(result.get()) == 1)
        for (const char* p = PQgetvalue(result.get(), 0, 0); *p; ++p)
            if (*p >= '0' && *p <= '9')
                scale = scale * 10 + (*p - '0');
    return scale > 0 ? scale : 1;
}
