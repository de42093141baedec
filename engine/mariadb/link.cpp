#include "link.h"

#include "connect.h"
#include "error.h"

#include "core/secret.h"

#include <mysql.h>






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


MariaWaitOutcome MariaLink::await(int status, const MariaContinue& cont, const StopPolicy& policy)
{
    Q_ASSERT(invariantsHold() && m_connection);
    const MariaWaitOutcome outcome = mariaWait(m_connection, m_check, status, cont, policy,
                                               QDeadlineTimer(QDeadlineTimer::Forever),
                                               [this](QDeadlineTimer cap) { killQuery(cap); });
    if (outcome.status && policy.onStop == OnStop::Cancel) {
        abandon(outcome.status, cont);
        throw mariaStoppedUnanswered();
    }
    Q_ASSERT(invariantsHold());
    return outcome;
}

bool MariaLink::awaitFor(int& status, const MariaContinue& cont, QDeadlineTimer deadline)
{
    Q_ASSERT(invariantsHold() && m_connection);
    // The answer is known: only paints.
    status = mariaWait(m_connection, m_check, status, cont, {OnStop::Unasked}, deadline).status;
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
    const MariaContinue cont = [&](int ready) { return mysql_real_query_cont(&done, killer, ready); };
    const int status = mariaWait(killer, m_check, mysql_real_query_start(&done, killer, kill.constData(), kill.size()),
                                 cont, {OnStop::Unasked}, deadline)
                           .status;
    mariaLetGo(killer, status, cont);
}

void MariaLink::abandon(int status, const MariaContinue& cont, st_mysql_res* result)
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
        const MariaContinue cont = [&](int ready) { return mysql_next_result_cont(&failed, m_connection, ready); };
        int status = mysql_next_result_start(&failed, m_connection);
        if (status && !awaitFor(status, cont, deadline)) {
            abandon(status, cont);
            return;
        }
        if (failed)
            return;   // the statement's failure ends its answers
        if (MYSQL_RES* result = mysql_use_result(m_connection)) {
            const MariaContinue freeCont = [&](int ready) { return mysql_free_result_cont(result, ready); };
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
