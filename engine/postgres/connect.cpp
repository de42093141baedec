#include "engine/postgres/connect.h"

#include "engine/engineerror.h"
#include "engine/postgres/error.h"
#include "engine/postgres/socket.h"
#include "engine/postgres/pqlibrary.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_leftRunning{0};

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

// One attempt, shared by the thread that makes it and the caller that waits.
struct Attempt {
    // The parameters, the thread's own copy: a caller that left is gone.
    std::vector<QByteArray> words;
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    QString alias;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;           // the outcome below is set
    PGconn* connection = nullptr;
    std::exception_ptr failure;  // raised on the thread, to be raised again
    std::atomic<bool> left{false};   // the caller stopped waiting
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

// libpq's connect to its end, on the attempt's thread: connected, failed,
// or given up because the caller left; raises libpq's "timeout expired".
PGconn* connectUntilDone(Attempt& attempt)
{
    PGconn* connection = PQconnectStartParams(attempt.keywords.data(), attempt.values.data(), 0);
    if (connection && PQstatus(connection) != CONNECTION_BAD) {
        const qint64 timeoutMs = connectTimeoutMs(connection);
        QElapsedTimer clock;
        clock.start();
        QByteArray tried = target(connection);
        // As libpq's own loop begins: as if the last poll had asked to write.
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED && !attempt.left) {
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

// The attempt's thread: its outcome handed to the caller, or, once the
// caller has left, let go here.
void runAttempt(Attempt& attempt)
{
    PGconn* connection = nullptr;
    std::exception_ptr failure;
    try {
        connection = connectUntilDone(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock lock(attempt.mutex);
    if (attempt.left) {
        lock.unlock();
        PQfinish(connection);
        --g_leftRunning;
        return;
    }
    attempt.done = true;
    attempt.connection = connection;
    attempt.failure = failure;
    attempt.ended.notify_one();
}

}  // namespace

PGconn* pgConnect(const char* const* keywords, const char* const* values, WorkCheck& check, const QString& alias)
{
    // Loaded here, so that a missing libpq is told on this thread and the
    // attempt's thread only ever reads what the loader set.
    pqlibrary::symbol("PQconnectStartParams");
    const std::shared_ptr<Attempt> attempt = makeAttempt(keywords, values, alias);
    try {
        std::thread([attempt] { runAttempt(*attempt); }).detach();
    } catch (const std::system_error& e) {
        throw pgConnectFailure(QStringLiteral("no thread to connect on: %1").arg(QString::fromLocal8Bit(e.what())),
                               alias);
    }
    std::unique_lock lock(attempt->mutex);
    for (;;) {
        if (attempt->done) {
            if (attempt->failure)
                std::rethrow_exception(attempt->failure);
            return attempt->connection;
        }
        lock.unlock();
        const bool goOn = check.keepGoing(WorkStage::Connecting, 0);
        lock.lock();
        if (!goOn && !attempt->done) {
            // The thread ends the attempt once its current call returns.
            ++g_leftRunning;
            attempt->left = true;
            throw pgStoppedByDriver();
        }
        if (!goOn) {
            PQfinish(attempt->connection);
            throw pgStoppedByDriver();
        }
        attempt->ended.wait_for(lock, std::chrono::milliseconds(kPgPollMs), [&] { return attempt->done; });
    }
}

int pgConnectsLeftRunning()
{
    return g_leftRunning;
}
