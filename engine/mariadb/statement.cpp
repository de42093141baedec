#include "statement.h"

#include "cursor.h"
#include "error.h"
#include "link.h"

#include <mysql.h>

MariaStatement::MariaStatement(std::shared_ptr<MariaLink> link, QByteArray utf8Text, int preparedColumns)
    : m_link(std::move(link)), m_text(std::move(utf8Text)), m_preparedColumns(preparedColumns)
{
}

std::unique_ptr<Cursor> MariaStatement::execute()
{
    m_link->runBeforeNext();
    m_link->takeRemainingResults();
    MYSQL* connection = m_link->handle();
    if (!connection)
        throw mariaFailure(2006, "HY000", QStringLiteral("The connection to the server was closed after a stop it did not answer"));
    ServerCall call(m_link->report());
    int failed = 0;
    const MariaContinue cont = [&](int ready) { return mysql_real_query_cont(&failed, connection, ready); };
    const int status = mysql_real_query_start(&failed, connection, m_text.constData(), m_text.size());
    const MariaWaitOutcome outcome =
        m_link->await(status, cont, {OnStop::Cancel, WorkStage::Running});
    if (failed) {
        const int number = int(mysql_errno(connection));
        if (mariaConnectionLost(number))
            m_link->markLost();
        if (outcome.stopAsked && number == kMariaQueryInterrupted)
            throw mariaStopped(connection);
        throw mariaError(connection);
    }
    if (mysql_field_count(connection) == 0) {
        // Ended before the stop reached it (the server answered the kill
        // with nothing to kill): carried out whole, and told so, never as
        // stopped with its writes kept.
        m_link->takeRemainingResults();
        return nullptr;
    }
    MYSQL_RES* result = mysql_use_result(connection);
    if (!result)
        throw mariaError(connection);
    auto cursor = std::make_unique<MariaCursor>(m_link, result);
    if (outcome.stopAsked) {
        // The statement's result began before the kill took: it ends with
        // the server's answer to the kill, when it came.
        cursor->end();
        if (m_link->handle() && int(mysql_errno(m_link->handle())) == kMariaQueryInterrupted)
            throw mariaStopped(m_link->handle());
        throw mariaStoppedByDriver();
    }
    if (m_preparedColumns > 0)
        return cursor;
    // A statement that was described without columns gave a result (CALL of
    // a procedure that selects): all its answers are read now, and more than
    // one result is refused, as a text of several statements is.
    cursor->readAll();
    while (mysql_more_results(connection)) {
        int nextFailed = 0;
        const MariaContinue next = [&](int ready) { return mysql_next_result_cont(&nextFailed, connection, ready); };
        m_link->await(mysql_next_result_start(&nextFailed, connection), next, {OnStop::Cancel, WorkStage::Running});
        if (nextFailed)
            throw mariaError(connection);
        if (mysql_field_count(connection) > 0) {
            if (MYSQL_RES* more = mysql_use_result(connection))
                MariaCursor(m_link, more).end();
            m_link->takeRemainingResults();
            throw mariaRefusal("0A000", QStringLiteral("The statement returned more than one result"),
                               QStringLiteral("A statement's rows are shown from one result; it ran to its end. "
                                              "Select the rows of one result only."));
        }
    }
    return cursor;
}
