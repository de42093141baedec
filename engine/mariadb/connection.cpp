#include "connection.h"

#include "error.h"
#include "link.h"
#include "statement.h"

#include "cursor.h"

#include "core/codepage.h"
#include "engine/sqlstate.h"
#include "engine/sqltext/nulcharacter.h"

#include <mysql.h>
#include <optional>

MariaConnection::MariaConnection(std::shared_ptr<MariaLink> link) : m_link(std::move(link)) {}

bool MariaConnection::usable() const
{
    return m_link->usable();
}

Dialect MariaConnection::dialect(const QByteArray& ansiText)
{
    Q_UNUSED(ansiText);
    std::vector<Row> rows;
    {
        MariaStatement ask(m_link, "SELECT @@SESSION.sql_mode", 1);
        const std::unique_ptr<Cursor> cursor = ask.execute();
        if (cursor)
            cursor->fetch(0, 1, rows);
    }
    if (rows.size() != 1 || rows.front().size() != 1 || rows.front().front().type != Value::Type::Text)
        throw mariaRefusal("0A000", QStringLiteral("The server does not say how it reads quotes and backslashes"),
                           QStringLiteral("The session's sql_mode could not be read, so where a string ends cannot "
                                          "be told. Nothing was run."));
    return mariaDialect(rows.front().front().bytes);
}

std::unique_ptr<Statement> MariaConnection::prepare(const QByteArray& ansiText)
{
    // The server would end the statement at a NUL: what follows would never run.
    if (const auto refusal = nulCharacterRefusal(ansiText))
        throw mariaRefusal(sqlstate::kUntranslatableCharacter, refusal->what, refusal->advice);
    m_link->runBeforeNext();
    m_link->takeRemainingResults();
    MYSQL* connection = m_link->handle();
    if (!connection)
        throw mariaFailure(2006, "HY000",
                           QStringLiteral("The connection to the server was closed after a stop it did not answer"));
    const QByteArray text = codepage::toUnicode(ansiText).toUtf8();
    ServerCall call(m_link->report());
    MYSQL_STMT* statement = mysql_stmt_init(connection);
    if (!statement)
        throw mariaError(connection);
    int failed = 0;
    const MariaWaitOutcome outcome = m_link->await(
        mysql_stmt_prepare_start(&failed, statement, text.constData(), text.size()),
        [&](int ready) { return mysql_stmt_prepare_cont(&failed, statement, ready); }, {OnStop::Cancel, WorkStage::Running});
    std::optional<EDBEngineError> failure;
    int columns = -1;
    if (!failed) {
        columns = int(mysql_stmt_field_count(statement));
    } else if (int(mysql_stmt_errno(statement)) != kMariaUnsupportedPrepare) {
        failure = mariaStatementError(statement);
        failure->SetPlace(mariaSyntaxPlace(QString::fromUtf8(mysql_stmt_error(statement)), text));
        if (mariaConnectionLost(failure->ErrorCode()))
            m_link->markLost();
    }
    my_bool closeFailed = 0;
    m_link->await(mysql_stmt_close_start(&closeFailed, statement),
                  [&](int ready) { return mysql_stmt_close_cont(&closeFailed, statement, ready); }, {OnStop::Cancel, WorkStage::Running});
    if (outcome.stopAsked)
        throw mariaStoppedByDriver();
    if (failure)
        throw *failure;
    return std::make_unique<MariaStatement>(m_link, text, columns);
}
