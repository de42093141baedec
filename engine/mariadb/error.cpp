#include "error.h"

#include <mysql.h>

#include <QRegularExpression>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8 ? utf8 : "").trimmed();
}

}  // namespace

TextPlace mariaSyntaxPlace(const QString& serverText, const QByteArray& utf8Sent)
{
    static const QRegularExpression nearLine(QStringLiteral("near '(.*)' at line (\\d+)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = nearLine.match(serverText.trimmed());
    if (!match.hasMatch())
        return {};
    const QString sent = QString::fromUtf8(utf8Sent);
    const QString rest = match.captured(1);
    const qsizetype line = match.captured(2).toLongLong();
    // The server counts its lines by line feeds.
    qsizetype lineStart = 0;
    for (qsizetype i = 1; i < line; ++i) {
        lineStart = sent.indexOf(u'\n', lineStart);
        if (lineStart < 0)
            return {};
        ++lineStart;
    }
    const auto onLine = [&](qsizetype at) {
        return at >= lineStart && (at == lineStart || sent.lastIndexOf(u'\n', at - 1) < lineStart);
    };
    // The rest of the text from the place, cut after 80 characters with
    // "...", of the text as the server keeps it: without the blanks and
    // semicolons that end it.
    qsizetype kept = sent.size();
    while (kept > 0 && (sent[kept - 1].isSpace() || sent[kept - 1] == u';'))
        --kept;
    if (QStringView(sent).left(kept).endsWith(rest) && (onLine(kept - rest.size()) || rest.isEmpty()))
        return {kept - rest.size(), false};
    if (rest.endsWith(QStringLiteral("..."))) {
        const qsizetype at = sent.indexOf(rest.chopped(3), lineStart);
        if (at >= 0 && onLine(at))
            return {at, false};
    }
    return {lineStart, true};
}

EDBEngineError mariaFailure(int number, const char* sqlState, const QString& message, const QString& context)
{
    const QString state = QString::fromLatin1(sqlState && *sqlState ? sqlState : "HY000");
    return EDBEngineError(number, message,
                          {{QStringLiteral("Error %1 (SQLSTATE %2)").arg(number).arg(state), context}});
}

EDBEngineError mariaError(st_mysql* connection)
{
    return mariaFailure(int(mysql_errno(connection)), mysql_sqlstate(connection), text(mysql_error(connection)));
}

EDBEngineError mariaStatementError(st_mysql_stmt* statement)
{
    return mariaFailure(int(mysql_stmt_errno(statement)), mysql_stmt_sqlstate(statement),
                        text(mysql_stmt_error(statement)));
}

EDBEngineError mariaConnectError(st_mysql* connection, const QString& alias)
{
    return mariaFailure(int(mysql_errno(connection)), mysql_sqlstate(connection), text(mysql_error(connection)),
                        QStringLiteral("The database of alias \"%1\" cannot be connected.").arg(alias));
}

EDBEngineError mariaRefusal(const char* sqlState, const QString& what, const QString& detail)
{
    return EDBEngineError(EDBEngineError::SqlStateCode(sqlState), what,
                          {{QStringLiteral("SQLSTATE %1").arg(QString::fromLatin1(sqlState)), detail}});
}

EStopped mariaStopped(st_mysql* connection)
{
    const EDBEngineError server = mariaError(connection);
    std::vector<EngineErrorEntry> stack = server.Stack();
    stack.insert(stack.begin(), {QString(), text(mysql_error(connection))});
    return EStopped(server.ErrorCode(), std::move(stack));
}

EStopped mariaStoppedByDriver()
{
    return EStopped(kMariaQueryInterrupted,
                    {{QStringLiteral("Error %1 (SQLSTATE 70100)").arg(kMariaQueryInterrupted), QString()}});
}

EStopped mariaConnectStopped(const QString& alias)
{
    return EStopped(EDBEngineError::SqlStateCode("08001"),
                    {{QStringLiteral("SQLSTATE 08001"),
                      QStringLiteral("Connecting to the database of alias \"%1\" was stopped before the connection was "
                                     "made; nothing was run.")
                          .arg(alias)}});
}

EDBEngineError mariaNotEncrypted(const QString& alias)
{
    return mariaFailure(kMariaTlsFailure, "08004",
                        QStringLiteral("The server does not encrypt the connection, and the data source asks for TLS "
                                       "(ForceTLS = 1)"),
                        QStringLiteral("The database of alias \"%1\" cannot be connected: nothing was sent to it after "
                                       "the login.")
                            .arg(alias));
}

EStopped mariaStoppedUnanswered()
{
    return EStopped(kMariaQueryInterrupted,
                    {{QStringLiteral("Error %1 (SQLSTATE 70100)").arg(kMariaQueryInterrupted),
                      QStringLiteral("The server did not answer the stop in time; the connection to it was closed.")}});
}

bool mariaConnectionLost(int number)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_CONNECTION_ERROR,
    // CR_CONN_HOST_ERROR, CR_SERVER_LOST_EXTENDED; the server's own goodbye
    // as it shuts down or kills the connection (ER_SERVER_SHUTDOWN,
    // ER_CONNECTION_KILLED, ER_NET_READ_ERROR...).
    switch (number) {
    case 2002: case 2003: case 2006: case 2013: case 2055:
    case 1053: case 1927: case 1158: case 1159: case 1160: case 1161:
        return true;
    default:
        return false;
    }
}
