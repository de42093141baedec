#include "link.h"

#include "connect.h"
#include "error.h"

#include "core/secret.h"

#include <QElapsedTimer>
#include <fcntl.h>
#include <mysql.h>
#include <poll.h>

int mariaWaitSocket(int socket, int status, int ms, bool timeoutDue)
{
    if (timeoutDue)
        return MYSQL_WAIT_TIMEOUT;
    short events = 0;
    if (status & MYSQL_WAIT_READ)
        events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE)
        events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT)
        events |= POLLPRI;
    pollfd ready{socket, events, 0};
    // A signal cutting the wait short is a wait that saw nothing.
    if (socket < 0 || ::poll(&ready, 1, ms) <= 0)
        return 0;
    int came = 0;
    if (ready.revents & POLLIN)
        came |= MYSQL_WAIT_READ;
    if (ready.revents & POLLOUT)
        came |= MYSQL_WAIT_WRITE;
    if (ready.revents & POLLPRI)
        came |= MYSQL_WAIT_EXCEPT;
    // A broken connection: the call learns it from the read or write it waits for.
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
        came |= status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
    return came;
}

MariaWait::MariaWait(st_mysql* connection, int status) : m_connection(connection)
{
    m_clock.start();
    set(status);
}

void mariaMakeNonBlocking(st_mysql* connection)
{
    const int socket = int(mysql_get_socket(connection));
    const int flags = socket < 0 ? -1 : ::fcntl(socket, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

void MariaWait::set(int status)
{
    m_status = status;
    m_timeoutAt = (status & MYSQL_WAIT_TIMEOUT) ? m_clock.elapsed() + mysql_get_timeout_value_ms(m_connection) : -1;
}

void MariaWait::step(const MariaLink::Continue& cont, int ms)
{
    qint64 wait = ms;
    if (m_timeoutAt >= 0)
        wait = std::clamp<qint64>(m_timeoutAt - m_clock.elapsed(), 0, ms);
    const bool due = m_timeoutAt >= 0 && m_clock.elapsed() >= m_timeoutAt;
    // While it connects, the library makes the socket blocking again.
    mariaMakeNonBlocking(m_connection);
    int ready = mariaWaitSocket(int(mysql_get_socket(m_connection)), m_status, int(wait), due);
    if (!ready && m_timeoutAt >= 0 && m_clock.elapsed() >= m_timeoutAt)
        ready = MYSQL_WAIT_TIMEOUT;
    // What the TLS layer holds already decrypted, the socket does not show.
    // Such a try is no event: the library's timeout runs on from where it was.
    if (!ready && (m_status & MYSQL_WAIT_READ)) {
        const qint64 timeoutAt = m_timeoutAt;
        set(cont(MYSQL_WAIT_READ));
        if (timeoutAt >= 0 && (m_status & MYSQL_WAIT_TIMEOUT))
            m_timeoutAt = timeoutAt;
        return;
    }
    if (ready)
        set(cont(ready));
}

MariaLink::MariaLink(st_mysql* connection, MariaTarget target, QString alias, const std::function<void(bool)>* report,
                     WorkCheck& check)
    : m_connection(connection), m_target(std::move(target)), m_alias(std::move(alias)), m_report(report),
      m_check(check)
{
    // A copy of its own, overwritten when the link goes.
    m_target.password = QByteArray(m_target.password.constData(), m_target.password.size());
}

MariaLink::~MariaLink()
{
    // Its goodbye to the server is one packet into the socket's buffer.
    if (m_connection)
        mysql_close(m_connection);
    secret::wipe(m_target.password);
}

int MariaLink::socket() const
{
    return m_connection ? int(mysql_get_socket(m_connection)) : -1;
}

MariaLink::State MariaLink::state() const
{
    if (!m_connection)
        return State::LetGo;
    if (m_lost)
        return State::Lost;
    return m_resultOwner ? State::ResultOpen : State::Idle;
}

bool MariaLink::invariantsHold() const
{
    const bool ownerHasEnd = !m_resultOwner == !m_endResult;
    switch (state()) {
    case State::LetGo:
        return m_lost && !m_resultOwner && !m_endResult;
    case State::Lost:
    case State::Idle:
    case State::ResultOpen:
        return ownerHasEnd;
    }
    return false;
}

void MariaLink::setResultOwner(const void* owner, std::function<void()> end)
{
    Q_ASSERT(invariantsHold());
    Q_ASSERT(!owner || !m_resultOwner || owner == m_resultOwner);   // one result at a time
    m_resultOwner = owner;
    m_endResult = owner ? std::move(end) : nullptr;
    Q_ASSERT(invariantsHold());
}

bool MariaLink::usable()
{
    Q_ASSERT(invariantsHold());
    if (!m_connection || m_lost)
        return false;
    // An open result's rows make the socket readable: they are no goodbye.
    if (m_resultOwner)
        return true;
    // Readable while idle means the server said something unasked: its last
    // words before it closed the connection (a KILL, a shutdown, its
    // wait_timeout), then the end of the stream.
    if (mariaWaitSocket(int(mysql_get_socket(m_connection)), MYSQL_WAIT_READ, 0, false)) {
        m_lost = true;
        return false;
    }
    return true;
}

MariaLink::Outcome MariaLink::wait(st_mysql* connection, WorkCheck& check, int status, const Continue& cont,
                                   const Policy& policy, const std::function<void(QDeadlineTimer)>& kill)
{
    Outcome outcome;
    MariaWait call(connection, status);
    QDeadlineTimer deadline = policy.deadline;
    while (call.status() && !deadline.hasExpired()) {
        if (policy.onStop == OnStop::Unasked || outcome.stopAsked) {
            check.letPaint(policy.stage, policy.rows);
        } else if (!check.keepGoing(policy.stage, policy.rows)) {
            outcome.stopAsked = true;
            if (policy.onStop == OnStop::Leave)
                break;
            const QDeadlineTimer cap(kStopCapMs);
            if (cap < deadline)
                deadline = cap;
            if (kill)
                kill(deadline);
            continue;
        }
        const qint64 left = deadline.remainingTime();   // -1: no deadline
        call.step(cont, left < 0 ? kPollMs : int(std::min<qint64>(kPollMs, left)));
    }
    outcome.status = call.status();
    return outcome;
}

MariaLink::Outcome MariaLink::await(int status, const Continue& cont, WorkStage stage, qint64 rows, OnStop onStop)
{
    Q_ASSERT(invariantsHold() && m_connection);
    Policy policy;
    policy.onStop = onStop;
    policy.stage = stage;
    policy.rows = rows;
    const Outcome outcome =
        wait(m_connection, m_check, status, cont, policy, [this](QDeadlineTimer cap) { killQuery(cap); });
    if (outcome.status && onStop == OnStop::Kill) {
        abandon(outcome.status, cont);
        throw mariaStoppedUnanswered();
    }
    Q_ASSERT(invariantsHold());
    return outcome;
}

bool MariaLink::awaitFor(int& status, const Continue& cont, QDeadlineTimer deadline)
{
    Q_ASSERT(invariantsHold() && m_connection);
    Policy policy;
    policy.deadline = deadline;   // the answer is known: only paints
    status = wait(m_connection, m_check, status, cont, policy).status;
    Q_ASSERT(invariantsHold());
    return status == 0;
}

void MariaLink::killQuery(QDeadlineTimer deadline)
{
    Q_ASSERT(invariantsHold());
    if (!m_connection)
        return;
    const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(mysql_thread_id(m_connection)));
    st_mysql* killer = nullptr;
    try {
        killer = mariaConnect(m_target, m_check, m_alias, deadline, OnStop::Unasked);
    } catch (const EDBEngineError&) {
        return;   // the stop's own wait lets the connection go
    }
    int done = 0;
    const Continue cont = [&](int ready) { return mysql_real_query_cont(&done, killer, ready); };
    Policy policy;
    policy.deadline = deadline;
    const int status =
        wait(killer, m_check, mysql_real_query_start(&done, killer, kill.constData(), kill.size()), cont, policy).status;
    mariaLetGo(killer, status, cont);
}

void mariaLetGo(st_mysql* connection, int status, const MariaLink::Continue& cont, st_mysql_res* result)
{
    mariadb_cancel(connection);
    // Every read and write fails now: the call under way ends at its next
    // step. A bounded number of steps, whatever the library does.
    for (int steps = 0; status && cont && steps < 64; ++steps)
        status = cont(MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
    // A handle whose call did not end is left, rather than freed under it.
    if (status != 0)
        return;
    // The result reads its rest from the connection as it is freed: at
    // once, every read failing.
    if (result)
        mysql_free_result(result);
    mysql_close(connection);
}

void MariaLink::abandon(int status, const Continue& cont, st_mysql_res* result)
{
    Q_ASSERT(invariantsHold());
    // The open result, if any, goes with the connection: its owner has let it go first.
    Q_ASSERT(!m_resultOwner);
    if (!m_connection)
        return;
    mariaLetGo(m_connection, status, cont, result);
    m_connection = nullptr;
    m_lost = true;
    Q_ASSERT(invariantsHold() && state() == State::LetGo);
}

void MariaLink::takeRemainingResults(QDeadlineTimer deadline)
{
    Q_ASSERT(invariantsHold() && !m_resultOwner);
    while (m_connection && mysql_more_results(m_connection)) {
        int failed = 0;
        const Continue cont = [&](int ready) { return mysql_next_result_cont(&failed, m_connection, ready); };
        int status = mysql_next_result_start(&failed, m_connection);
        if (status && !awaitFor(status, cont, deadline)) {
            abandon(status, cont);
            return;
        }
        if (failed)
            return;   // the statement's failure ends its answers
        if (MYSQL_RES* result = mysql_use_result(m_connection)) {
            const Continue freeCont = [&](int ready) { return mysql_free_result_cont(result, ready); };
            status = mysql_free_result_start(result);
            if (status && !awaitFor(status, freeCont, deadline)) {
                abandon(status, freeCont);
                return;
            }
        }
    }
}

void MariaLink::runBeforeNext()
{
    Q_ASSERT(invariantsHold());
    if (m_resultOwner) {
        // A copy: the owner lets go of the result, and of this, as it ends it.
        const std::function<void()> end = m_endResult;
        end();
        Q_ASSERT(!m_resultOwner);
    }
    Q_ASSERT(invariantsHold() && state() != State::ResultOpen);
}
