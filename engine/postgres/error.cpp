#include "engine/postgres/error.h"
#include "engine/postgres/encoding.h"
#include "engine/sqlstate.h"

#include <algorithm>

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


EnginePlace pgPlace(const PGresult* result, const PgEncoding& encoding)
{
    // Positions count characters from 1. An internal query's position is in
    // that query's text, which the driver may find in the statement's.
    const auto position = [result](int field) {
        const char* value = PQresultErrorField(result, field);
        return value ? QByteArray(value).toLongLong() : 0;
    };
    if (const qint64 at = position(PG_DIAG_STATEMENT_POSITION); at > 0)
        return {at - 1, {}};
    const char* internal = PQresultErrorField(result, PG_DIAG_INTERNAL_QUERY);
    if (const qint64 at = position(PG_DIAG_INTERNAL_POSITION); at > 0 && internal && *internal)
        return {at - 1, encoding.toUnicode(internal)};
    return {};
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
    EDBEngineError failure(pgSqlStateCode(state), message, std::move(stack));
    if (result)
        failure.SetReportedPlace(pgPlace(result, *encoding));
    return failure;
}

TextPlace pgPlaceIn(const EnginePlace& reported, const QByteArray& utf8Sent, const OffsetMap& map,
                    const QByteArray& utf8Given)
{
    if (reported.at < 0)
        return {};
    const QString sent = QString::fromUtf8(utf8Sent);
    qsizetype at = reported.at;
    if (!reported.within.isEmpty()) {
        // Only where the internal query is a piece of the statement's text,
        // once: a text the server rewrote (PERFORM x is run as SELECT x) is
        // not, and then no place is given rather than a wrong one.
        const qsizetype start = sent.indexOf(reported.within);
        if (start < 0 || sent.indexOf(reported.within, start + 1) >= 0)
            return {};
        at += start;
    }
    // Characters to bytes of the text sent, back through the numbering, and
    // bytes of the text given to its characters.
    const qsizetype sentByte = sent.left(std::min<qsizetype>(at, sent.size())).toUtf8().size();
    const qsizetype givenByte = map.originOf(sentByte).position;
    return {QString::fromUtf8(utf8Given.left(givenByte)).size(), false};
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
