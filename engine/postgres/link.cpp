#include "engine/postgres/link.h"
#include "engine/sqlstate.h"

#include "engine/engineerror.h"
#include "engine/postgres/cancel.h"
#include "engine/postgres/error.h"
#include "engine/postgres/socket.h"

#include <QElapsedTimer>
#include <chrono>
#include <poll.h>
#include <thread>

PgLink::PgLink(PGconn* connection, QString alias, const std::function<void(bool)>* report, WorkCheck& check)
    : m_connection(connection), m_alias(std::move(alias)), m_report(report), m_check(check)
{
    // Sending never blocks either: a server that stops reading holds the
    // send loop, which asks the WorkCheck.
    PQsetnonblocking(m_connection, 1);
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
    settleCancel(kStopCapMs);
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

PgResult PgLink::exec(const QByteArray& sql)
{
    ServerCall call(m_report);
    PgResult last = command([&sql](PGconn* connection) { return PQsendQuery(connection, sql.constData()); });
    if (!last)
        throw pgError(nullptr, m_connection);
    return last;
}

PgResult PgLink::command(const Sender& sender, const PgRowSink& onRow)
{
    send(sender, bool(onRow), WorkStage::Running, 0);
    return take(onRow, 0, OnStop::Cancel);
}

void PgLink::sendRows(const Sender& sender, qint64 rowsBefore)
{
    send(sender, true, rowsBefore > 0 ? WorkStage::Reading : WorkStage::Running, rowsBefore);
}

PgResult PgLink::takeRows(const PgRowSink& onRow, qint64 rowsBefore)
{
    Q_ASSERT(m_taking);
    return take(onRow, rowsBefore, OnStop::LeaveRows);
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
    step.result = take({}, rowsBefore, OnStop::LetEnd, &step.stopAsked);
    if (!step.result)
        throw pgError(nullptr, m_connection);
    return step;
}

void PgLink::send(const Sender& sender, bool singleRow, WorkStage stage, qint64 rows)
{
    runBeforeNext();
    if (!m_connection)
        throw pgConnectionClosed();
    Q_ASSERT(!m_taking);
    // A stop holds until the work ends: nothing more is sent for it.
    if (!m_check.keepGoing(stage, rows))
        throw pgStoppedByDriver();
    settleCancel(kStopCapMs);
    if (!m_connection)
        throw pgConnectionClosed();
    if (!sender(m_connection))
        throw pgError(nullptr, m_connection);
    if (singleRow)
        PQsetSingleRowMode(m_connection);
    m_taking.emplace();
    flush(stage, rows);
}

// Sends what libpq holds of the command. A stop while the server is not
// reading waits a moment for it, then lets the connection go.
void PgLink::flush(WorkStage stage, qint64 rows)
{
    for (;;) {
        const int left = PQflush(m_connection);
        if (left == 0)
            return;
        if (left < 0)
            return;   // the connection failed: taking the results reports it
        if (!m_check.keepGoing(stage, rows)) {
            if (flushQuietly(kStopGraceMs))
                return;   // sent: taking its results sees the stop and cancels it
            abandon();
            throw pgStoppedUnanswered();
        }
        if (pgWaitSocket(PQsocket(m_connection), POLLIN | POLLOUT, kPgPollMs) & POLLIN)
            PQconsumeInput(m_connection);
    }
}

bool PgLink::flushQuietly(int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int left = PQflush(m_connection);
        if (left <= 0)
            return true;
        const qint64 rest = ms - clock.elapsed();
        if (rest <= 0)
            return false;
        m_check.keepGoing(WorkStage::Running, 0);   // the window paints; the answer is known
        if (pgWaitSocket(PQsocket(m_connection), POLLIN | POLLOUT, int(std::min<qint64>(kPgPollMs, rest))) & POLLIN)
            PQconsumeInput(m_connection);
    }
}

PgResult PgLink::take(const PgRowSink& onRow, qint64 rowsBefore, OnStop onStop, bool* stopAsked)
{
    while (!m_taking->takeArrived(m_connection, onRow)) {
        const qint64 rows = rowsBefore + m_taking->rows();
        const bool reading = onStop == OnStop::LeaveRows && rows > 0 && !m_taking->failure();
        const WorkStage stage = reading || onStop == OnStop::LetEnd ? WorkStage::Reading : WorkStage::Running;
        if (!m_check.keepGoing(stage, rows)) {
            if (reading)
                throw EStopped(pgSqlStateCode(sqlstate::kQueryCanceled));   // the rest stays under way
            if (onStop == OnStop::LetEnd) {
                *stopAsked = true;
                if (drain(onRow, kStopCapMs, kStopCapMs))
                    break;
            }
            return stopCommand(onRow);
        }
        awaitInput(kPgPollMs);
    }
    return outcome();
}

// Cancels the command under way and takes its end. What the server finished
// before the cancel reached it stands as it came.
PgResult PgLink::stopCommand(const PgRowSink& onRow)
{
    m_cancelTaken = pgCancel(m_connection);
    if (!drain(onRow, kStopGraceMs, kStopCapMs)) {
        abandon();
        throw pgStoppedUnanswered();
    }
    const PGresult* failure = m_taking->failure();
    if (failure && pgResultCode(failure) == pgSqlStateCode(sqlstate::kQueryCanceled)) {
        const EStopped stopped = pgStopped(failure, m_connection);
        m_taking.reset();
        throw stopped;
    }
    return outcome();
}

PgResult PgLink::outcome()
{
    PgResults taken = std::move(*m_taking);
    m_taking.reset();
    return taken.outcome(m_connection);
}

// Takes results until the command's last has come (true), or until the
// server has sent nothing for silentMs or capMs have passed in all (false):
// a server still sending is given the time its data takes, up to the cap.
bool PgLink::drain(const PgRowSink& onRow, int silentMs, int capMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastInput = 0;
    while (!m_taking->takeArrived(m_connection, onRow)) {
        const qint64 now = clock.elapsed();
        const qint64 rest = std::min(silentMs - (now - lastInput), capMs - now);
        if (rest <= 0)
            return false;
        m_check.keepGoing(WorkStage::Running, 0);   // the window paints; the answer is known
        if (awaitInput(int(std::min<qint64>(kPgPollMs, rest))))
            lastInput = clock.elapsed();
    }
    return true;
}

// Before the next command: waits ms at most for the server to take the last
// cancel request sent (the backend ignores one that comes while it waits for
// a command), and lets the connection go when it has not, since the request
// would stop whatever the connection carries out when it comes.
void PgLink::settleCancel(int ms)
{
    if (!m_cancelTaken)
        return;
    QElapsedTimer clock;
    clock.start();
    while (!*m_cancelTaken) {
        if (clock.elapsed() >= ms) {
            abandon();
            return;
        }
        m_check.keepGoing(WorkStage::Running, 0);   // the window paints; the answer is known
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_cancelTaken.reset();
}

bool PgLink::awaitInput(int ms)
{
    if (!pgWaitSocket(PQsocket(m_connection), POLLIN, ms))
        return false;
    PQconsumeInput(m_connection);
    return true;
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
    // the server's session with it.
    bool ended = finish(onRow);
    if (!ended) {
        m_cancelTaken = pgCancel(m_connection);
        ended = drain(onRow, kStopGraceMs, kStopCapMs);
    }
    if (!ended) {
        abandon();
        return false;
    }
    const bool well = !m_taking->failure();
    m_taking.reset();
    return well;
}

void PgLink::execQuietly(const QByteArray& sql)
{
    runBeforeNext();
    settleCancel(kQuietMs);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK)
        return;
    ServerCall call(m_report);
    if (!PQsendQuery(m_connection, sql.constData()))
        return;
    m_taking.emplace();
    // Not cancelled: a COMMIT or ROLLBACK cut short is the server's to end,
    // which it does when the connection goes.
    if (!flushUnlessStopped() || !finish({})) {
        abandon();
        return;
    }
    m_taking.reset();
}

// Takes the results of the command under way for as long as the server
// takes to send them; once a stop is asked, for as long as a stopped command
// is given (drain). False when it has not ended.
bool PgLink::finish(const PgRowSink& onRow)
{
    while (!m_taking->takeArrived(m_connection, onRow)) {
        if (!m_check.keepGoing(WorkStage::Running, 0))
            return drain(onRow, kStopGraceMs, kStopCapMs);
        awaitInput(kPgPollMs);
    }
    return true;
}

// Sends what libpq holds of the command while the server reads it; once a
// stop is asked, for kStopGraceMs at most. False when some is left.
bool PgLink::flushUnlessStopped()
{
    for (;;) {
        const int left = PQflush(m_connection);
        if (left <= 0)
            return true;
        if (!m_check.keepGoing(WorkStage::Running, 0))
            return flushQuietly(kStopGraceMs);
        if (pgWaitSocket(PQsocket(m_connection), POLLIN | POLLOUT, kPgPollMs) & POLLIN)
            PQconsumeInput(m_connection);
    }
}

void PgLink::runBeforeNext()
{
    if (!m_beforeNext)
        return;
    const std::function<void()> hook = std::move(m_beforeNext);
    m_beforeNext = nullptr;
    hook();
}

// Lets the connection go: the server ends the backend's work when it sees the
// connection closed. The link reports itself not usable from then on.
void PgLink::abandon()
{
    m_taking.reset();
    m_cancelTaken.reset();   // whatever it stops, it is not ours any more
    PQfinish(m_connection);
    m_connection = nullptr;
}

void PgLink::keepIsoDates()
{
    const char* style = PQparameterStatus(m_connection, "DateStyle");
    if (!style || !QByteArray(style).startsWith("ISO"))
        exec("SET DateStyle TO ISO");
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
