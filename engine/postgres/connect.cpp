#include "engine/postgres/connect.h"

#include "engine/engineerror.h"
#include "engine/offthread.h"
#include "engine/postgres/error.h"
#include "engine/postgres/socket.h"
#include "engine/postgres/pqlibrary.h"

#include <QElapsedTimer>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <system_error>
#include <vector>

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

// The parameters of one attempt, the attempt's own copy: a caller that left
// is gone.
struct Attempt {
    std::vector<QByteArray> words;
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    QString alias;
};

std::shared_ptr<Attempt> makeAttempt(const char* const* keywords, const char* const* values, const QString& alias)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->alias = alias;
    size_t n = 0;
    while (keywords[n])
        ++n;
    attempt->words.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        attempt->words.emplace_back(keywords[i]);
        attempt->words.push_back(values[i] ? QByteArray(values[i]) : QByteArray());
    }
    for (size_t i = 0; i < n; ++i) {
        attempt->keywords.push_back(attempt->words[2 * i].constData());
        attempt->values.push_back(values[i] ? attempt->words[2 * i + 1].constData() : nullptr);
    }
    attempt->keywords.push_back(nullptr);
    attempt->values.push_back(nullptr);
    return attempt;
}

// libpq's connect to its end, off the caller's thread: connected, failed,
// or given up because the caller left; raises libpq's "timeout expired".
PGconn* connectUntilDone(const Attempt& attempt, const std::atomic<bool>& left)
{
    PGconn* connection = PQconnectStartParams(attempt.keywords.data(), attempt.values.data(), 0);
    if (connection && PQstatus(connection) != CONNECTION_BAD) {
        const qint64 timeoutMs = connectTimeoutMs(connection);
        QElapsedTimer clock;
        clock.start();
        QByteArray tried = target(connection);
        // As libpq's own loop begins: as if the last poll had asked to write.
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED && !left) {
            if (const QByteArray now = target(connection); now != tried) {
                tried = now;
                clock.restart();
            }
            if (timeoutMs > 0 && clock.elapsed() >= timeoutMs) {
                PQfinish(connection);
                throw pgConnectFailure(QStringLiteral("timeout expired"), attempt.alias);
            }
            // The socket may change from one poll to the next (another address).
            const int socket = PQsocket(connection);
            const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
            if (socket < 0 || pgWaitSocket(socket, events, kPgPollMs))
                state = PQconnectPoll(connection);
        }
    }
    return connection;
}

}  // namespace

PGconn* pgConnect(const char* const* keywords, const char* const* values, WorkCheck& check, const QString& alias)
{
    // Loaded here, so that a missing libpq is told on this thread and the
    // connecting thread only ever reads what the loader set.
    pqlibrary::symbol("PQconnectStartParams");
    const std::shared_ptr<const Attempt> attempt = makeAttempt(keywords, values, alias);
    std::optional<OffThreadCall<PGconn*>> call;
    try {
        call.emplace([attempt](const std::atomic<bool>& left) { return connectUntilDone(*attempt, left); },
                     [](PGconn*& connection) { PQfinish(connection); });
    } catch (const std::system_error& e) {
        // A thread that cannot be had is memory (its stack) or the system's
        // limit of threads run out.
        throw pgConnectFailure(QStringLiteral("no thread to connect on (memory or the limit of threads has run out): %1")
                                   .arg(QString::fromLocal8Bit(e.what())),
                               alias);
    }
    while (!call->waitFor(0)) {
        // A stop leaves the attempt, which ends once its current call returns.
        if (!check.keepGoing(WorkStage::Connecting, 0))
            throw pgStoppedByDriver();
        call->waitFor(kPgPollMs);
    }
    return call->take();
}
