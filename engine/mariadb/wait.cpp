#include "engine/mariadb/wait.h"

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

void mariaMakeNonBlocking(st_mysql* connection)
{
    const int socket = int(mysql_get_socket(connection));
    const int flags = socket < 0 ? -1 : ::fcntl(socket, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

MariaWait::MariaWait(st_mysql* connection, int status) : m_connection(connection)
{
    m_clock.start();
    set(status);
}

void MariaWait::set(int status)
{
    m_status = status;
    m_timeoutAt = (status & MYSQL_WAIT_TIMEOUT) ? m_clock.elapsed() + mysql_get_timeout_value_ms(m_connection) : -1;
}

void MariaWait::step(const MariaContinue& cont, int ms)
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

MariaWaitOutcome mariaWait(st_mysql* connection, WorkCheck& check, int status, const MariaContinue& cont,
                           const StopPolicy& policy, QDeadlineTimer deadline,
                           const std::function<void(QDeadlineTimer)>& cancel)
{
    MariaWaitOutcome outcome;
    MariaWait call(connection, status);
    while (call.status() && !deadline.hasExpired()) {
        if (policy.onStop == OnStop::Unasked || outcome.stopAsked) {
            check.letPaint(policy.stage, policy.rows);
        } else if (!check.keepGoing(policy.stage, policy.rows)) {
            outcome.stopAsked = true;
            if (policy.onStop == OnStop::Leave)
                break;
            const QDeadlineTimer cap(policy.capMs);
            if (cap < deadline)
                deadline = cap;
            if (cancel && policy.onStop == OnStop::Cancel)
                cancel(deadline);
            continue;
        }
        const qint64 left = deadline.remainingTime();   // -1: no deadline
        call.step(cont, left < 0 ? kMariaPollMs : int(std::min<qint64>(kMariaPollMs, left)));
    }
    outcome.status = call.status();
    return outcome;
}

void mariaLetGo(st_mysql* connection, int status, const MariaContinue& cont, st_mysql_res* result)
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
