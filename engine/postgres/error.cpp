#include "engine/postgres/error.h"
#include "engine/postgres/encoding.h"
#include "engine/sqlstate.h"

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8 ? utf8 : "").trimmed();
}

// The server's messages come in the connection's client encoding.
QString text(const PgEncoding& encoding, const char* message)
{
    return encoding.toUnicode(message ? message : "").trimmed();
}

}  // namespace

int pgSqlStateCode(const char* sqlState)
{
    return EDBEngineError::SqlStateCode(sqlState);
}

EDBEngineError pgError(const PGresult* result, PGconn* connection)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::shared_ptr<const PgEncoding> encoding = pgClientEncoding(connection);
    QString message = result ? text(*encoding, PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (message.isEmpty() && result)
        message = text(*encoding, PQresultErrorMessage(result));
    if (message.isEmpty())
        message = text(*encoding, PQerrorMessage(connection));
    if (!state)
        state = connection && PQstatus(connection) == CONNECTION_BAD ? sqlstate::kConnectionFailure : sqlstate::kInternalError;
    std::vector<EngineErrorEntry> stack;
    stack.push_back({QStringLiteral("SQLSTATE ") + QString::fromLatin1(state),
                     result ? text(*encoding, PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) : QString()});
    if (result)
        stack.push_back({QString(), text(*encoding, PQresultErrorField(result, PG_DIAG_MESSAGE_HINT))});
    return EDBEngineError(pgSqlStateCode(state), message, std::move(stack));
}

EDBEngineError pgConnectError(PGconn* connection, const QString& alias)
{
    return pgConnectFailure(connection ? text(PQerrorMessage(connection)) : QStringLiteral("out of memory"), alias);
}

EDBEngineError pgConnectFailure(const QString& message, const QString& alias)
{
    return EDBEngineError(pgSqlStateCode(sqlstate::kUnableToConnect), message,
                          {{QStringLiteral("SQLSTATE 08001"),
                            QStringLiteral("The database of alias \"%1\" cannot be connected.").arg(alias)}});
}

EDBEngineError pgRefusal(const char* sqlState, const QString& what, const QString& detail)
{
    return EDBEngineError::Refusal(sqlState, what, detail);
}

int pgResultCode(const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? pgSqlStateCode(state) : 0;
}

EStopped pgStopped(const PGresult* result, PGconn* connection)
{
    const EDBEngineError failure = pgError(result, connection);
    std::vector<EngineErrorEntry> stack = failure.Stack();
    stack.insert(stack.begin(), {QString(), text(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))});
    return EStopped(failure.ErrorCode(), std::move(stack));
}

EStopped pgStoppedByDriver()
{
    return EStopped(pgSqlStateCode(sqlstate::kQueryCanceled), {{QStringLiteral("SQLSTATE ") + QLatin1String(sqlstate::kQueryCanceled), QString()}});
}

EStopped pgStoppedUnanswered()
{
    return EStopped(pgSqlStateCode(sqlstate::kQueryCanceled),
                    {{QStringLiteral("SQLSTATE ") + QLatin1String(sqlstate::kQueryCanceled),
                      QStringLiteral("The server did not answer the stop in time; the connection to it was closed.")}});
}

EStopped pgStoppedUnansweredThroughPooler()
{
    return EStopped(pgSqlStateCode(sqlstate::kQueryCanceled),
                    {{QStringLiteral("SQLSTATE ") + QLatin1String(sqlstate::kQueryCanceled),
                      QStringLiteral("The connection pooler did not answer the stop in time: it may be waiting for a "
                                     "free server connection for the statement (every one is taken, by open results "
                                     "among others). The connection to the pooler was closed; a statement it held "
                                     "back was not sent.")}});
}

EStopped pgStoppedNotAwaited()
{
    return EStopped(pgSqlStateCode(sqlstate::kQueryCanceled),
                    {{QStringLiteral("SQLSTATE ") + QLatin1String(sqlstate::kQueryCanceled),
                      QStringLiteral("The stop's answer was not waited for (Esc pressed again); the connection to "
                                     "the server was closed.")}});
}

EDBEngineError pgConnectionClosed()
{
    return EDBEngineError(pgSqlStateCode(sqlstate::kConnectionDoesNotExist),
                          QStringLiteral("The connection to the server was closed after a stop it did not answer"),
                          {{QStringLiteral("SQLSTATE ") + QLatin1String(sqlstate::kConnectionDoesNotExist), QString()}});
}
