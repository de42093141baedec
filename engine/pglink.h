// One libpq connection to a server database. The connection object and every
// statement and cursor made on it share it, so a connection replaced after it
// broke stays valid for whatever still holds it. Every call to the server goes
// through a ServerCall, which tells the engine before and after it.
#pragma once

#include <libpq-fe.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Tells the engine's onServerCall as it starts and again as it ends, so the
// wait cursor counts its time from the end of the call.
class ServerCall {
public:
    explicit ServerCall(const std::function<void()>* report) : m_report(report) { tell(); }
    ~ServerCall() { tell(); }
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

private:
    void tell() const
    {
        if (m_report && *m_report)
            (*m_report)();
    }
    const std::function<void()>* m_report;
};

class PgLink {
public:
    // Takes the connected handle; report is the engine's onServerCall and
    // outlives the link.
    PgLink(PGconn* connection, QString alias, const std::function<void()>* report);
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    PGconn* handle() const { return m_connection; }
    const QString& alias() const { return m_alias; }
    const std::function<void()>* report() const { return m_report; }

    // False once the connection is known to be gone. A server that closed an
    // idle connection is noticed here without a round trip: its socket reads
    // as closed.
    bool usable();

    // Runs one or more commands; returns the last one's result or raises its
    // failure (the first failure of several commands).
    PgResult exec(const QByteArray& sql);

    // Runs sql; on failure gives nothing and raises nothing (for cleaning up).
    void execQuietly(const QByteArray& sql);

    // Puts ISO dates and times back when a statement has set another
    // DateStyle (the server tells each change): the fields read dates in ISO
    // form only. Called before each statement.
    void keepIsoDates();

    // A cursor name not used before on this connection.
    QByteArray nextCursorName();

    // What one unit of money is worth in the money type's text: 100 when
    // amounts show two decimals. Asked of the server, whose monetary locale
    // decides it.
    qint64 moneyScale();

private:
    PGconn* m_connection;
    QString m_alias;
    const std::function<void()>* m_report;
    int m_cursors = 0;
};
