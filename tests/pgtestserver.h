// The throwaway PostgreSQL server that the test command starts beside the
// suite (scripts/pg-test-server.sh): role velmora, databases shop and depot,
// services velmora_shop and velmora_depot. Tests reach it as the program does, through libpq's
// environment; the role's password comes only in VELMORA_TEST_PGPASSWORD.
#pragma once

#include "engine/databaselogin.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <csignal>
#include <unistd.h>

namespace pgtest {

// Empty when the server is there; otherwise why the server tests cannot run.
inline QString missing()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PGPASSWORD") || qEnvironmentVariableIsEmpty("PGPORT"))
        return QStringLiteral("No test server: these tests need the throwaway PostgreSQL server that `make test` "
                              "starts. Run them with `make test`, or one by hand with "
                              "`scripts/pg-test-server.sh <test binary>`.");
    return {};
}

inline QByteArray password()
{
    return qgetenv("VELMORA_TEST_PGPASSWORD");
}

// The test role's login, as the login dialog would give it.
inline DatabaseLogin login()
{
    DatabaseLogin l;
    l.user = "velmora";
    l.password = password();
    return l;
}

// Runs sql on database as the test role, outside the program. On success
// gives the first value of the last result's first row (empty without one)
// and leaves error empty; otherwise the error text.
inline QString query(const char* database, const QByteArray& sql, QString* error)
{
    const QByteArray pw = password();
    const char* keywords[] = {"dbname", "password", nullptr};
    const char* values[] = {database, pw.constData(), nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 0);
    QString value;
    error->clear();
    if (PQstatus(connection) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(connection));
    } else {
        PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
        PGresult* result = PQexec(connection, sql.constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            *error = QString::fromUtf8(PQresultErrorMessage(result));
        else if (PQntuples(result) > 0 && PQnfields(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(connection);
    return value;
}

// Runs sql on database as the test role, outside the program; the error
// text, or empty on success.
inline QString exec(const char* database, const QByteArray& sql)
{
    QString error;
    query(database, sql, &error);
    return error;
}

// The first value of sql's first row on database; the error text on failure.
inline QString value(const char* database, const QByteArray& sql)
{
    QString error;
    const QString value = query(database, sql, &error);
    return error.isEmpty() ? value : error;
}

// What the server says backend pid is doing (pg_stat_activity's state:
// "idle", "active", ...), or "gone" when there is no such backend.
inline QString backendState(qint64 pid)
{
    return value("shop", "SELECT coalesce((SELECT state FROM pg_stat_activity WHERE pid = " + QByteArray::number(pid)
                             + "), 'gone')");
}

// Whether backend pid is inside pg_sleep: its statement has reached the
// server and is under way there, so a cancel request now stops it.
inline bool sleeping(qint64 pid)
{
    return value("shop", "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep' AND pid = "
                             + QByteArray::number(pid)) == QStringLiteral("1");
}

// A connection of the test's own, opened once: it still answers while the
// postmaster is held (a new connection would wait for it).
class Session {
public:
    explicit Session(const char* database)
    {
        const QByteArray pw = password();
        const char* keywords[] = {"dbname", "password", nullptr};
        const char* values[] = {database, pw.constData(), nullptr};
        m_connection = PQconnectdbParams(keywords, values, 0);
    }
    ~Session() { PQfinish(m_connection); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return PQstatus(m_connection) == CONNECTION_OK; }
    // The first value of sql's first row; empty on failure or without one.
    QString value(const QByteArray& sql)
    {
        PGresult* result = PQexec(m_connection, sql.constData());
        QString value;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 && PQnfields(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
        return value;
    }
    // What backend pid is waiting on ("PgSleep" inside pg_sleep), empty when
    // it is not waiting; "idle" once its statement has ended.
    QString backendWait(qint64 pid)
    {
        return value("SELECT CASE WHEN state = 'idle' THEN 'idle' ELSE coalesce(wait_event, '') END "
                     "FROM pg_stat_activity WHERE pid = " + QByteArray::number(pid));
    }

private:
    PGconn* m_connection = nullptr;
};

// A backend stopped with SIGSTOP for as long as the guard lives, and resumed
// whatever the test's outcome.
// The server's postmaster, which takes every new connection and every
// cancel request: stopped, they wait in its listen queue.
inline qint64 postmasterPid()
{
    QFile pidFile(qEnvironmentVariable("VELMORA_TEST_PGDATA") + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pidFile.readLine().trimmed().toLongLong();
}

class StoppedBackend {
public:
    explicit StoppedBackend(qint64 pid) : m_pid(pid) { m_stopped = ::kill(pid_t(m_pid), SIGSTOP) == 0; }
    ~StoppedBackend() { resume(); }
    StoppedBackend(const StoppedBackend&) = delete;
    StoppedBackend& operator=(const StoppedBackend&) = delete;

    bool stopped() const { return m_stopped; }
    void resume()
    {
        if (m_stopped)
            ::kill(pid_t(m_pid), SIGCONT);
        m_stopped = false;
    }

private:
    qint64 m_pid;
    bool m_stopped = false;
};

// Stops, starts or restarts the server (pg_ctl as the cluster's owner when running as
// root); false when pg_ctl failed.
inline bool control(const QString& action)
{
    const QString pgCtl = qEnvironmentVariable("VELMORA_TEST_PGBIN") + QStringLiteral("/pg_ctl");
    QStringList arguments{QStringLiteral("-D"), qEnvironmentVariable("VELMORA_TEST_PGDATA"), QStringLiteral("-w"),
                          QStringLiteral("-m"), QStringLiteral("fast"), action};
    if (action != QStringLiteral("stop"))
        arguments << QStringLiteral("-l") << qEnvironmentVariable("VELMORA_TEST_PGDATA") + QStringLiteral("/../log");
    QString program = pgCtl;
    if (::geteuid() == 0) {
        arguments.prepend(pgCtl);
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + arguments;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setWorkingDirectory(QStringLiteral("/"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace pgtest
