#include "pgconnect.h"

#include "engineerror.h"
#include "pgerror.h"
#include "pgsocket.h"

#include <QElapsedTimer>
#include <cstring>
#include <poll.h>

namespace {

// libpq's connect_timeout in milliseconds, 0 for none. Its asynchronous
// connect leaves the timeout to the caller; read as libpq reads it, a value
// below 2 seconds waits 2, for each host tried.
qint64 connectTimeoutMs(PGconn* connection)
{
    PQconninfoOption* options = PQconninfo(connection);
    qint64 seconds = 0;
    for (PQconninfoOption* option = options; option && option->keyword; ++option)
        if (std::strcmp(option->keyword, "connect_timeout") == 0 && option->val)
            seconds = QByteArray(option->val).trimmed().toLongLong();
    PQconninfoFree(options);
    if (seconds <= 0)
        return 0;
    return std::max<qint64>(seconds, 2) * 1000;
}

// The host and port libpq is trying now.
QByteArray target(PGconn* connection)
{
    const char* host = PQhost(connection);
    const char* port = PQport(connection);
    return QByteArray(host ? host : "") + ':' + (port ? port : "");
}

}  // namespace

PGconn* pgConnect(const char* const* keywords, const char* const* values, WorkCheck& check, const QString& alias)
{
    PGconn* connection = PQconnectStartParams(keywords, values, 0);
    if (!connection || PQstatus(connection) == CONNECTION_BAD)
        return connection;
    const qint64 timeoutMs = connectTimeoutMs(connection);
    QElapsedTimer clock;
    clock.start();
    QByteArray tried = target(connection);
    // As libpq's own loop begins: as if the last poll had asked to write.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (!check.keepGoing(WorkStage::Connecting, 0)) {
            PQfinish(connection);
            throw pgStoppedByDriver();
        }
        if (const QByteArray now = target(connection); now != tried) {
            tried = now;
            clock.restart();
        }
        if (timeoutMs > 0 && clock.elapsed() >= timeoutMs) {
            PQfinish(connection);
            throw pgConnectFailure(QStringLiteral("timeout expired"), alias);
        }
        // The socket may change from one poll to the next (another address).
        const int socket = PQsocket(connection);
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        if (socket < 0 || pgWaitSocket(socket, events, kPgPollMs))
            state = PQconnectPoll(connection);
    }
    return connection;
}
