// The server engine: PostgreSQL through libpq. A database alias is a
// connection service when libpq finds one of that name (libpq itself reads
// the service files, by its own rules), otherwise a database name on libpq's
// default server; host, port, user and the rest are what libpq finds.
// Connections are made through libpq's keyword/value interface only, so no
// text of a statement ever becomes part of a connection string.
#pragma once

#include "databaselogin.h"
#include "engine.h"

#include <libpq-fe.h>

class PgConnection;

class PgEngine : public Engine {
public:
    void start() override;
    void shutdown() override;
    bool started() const override { return m_started; }

    // libpq's default database (no alias).
    std::unique_ptr<Connection> connectStandard() override;

    // Connects the database of alias, with login when one is given. Raises
    // ELoginFailure when the server wants a password that was not given, or
    // refused the one given; EDBEngineError for any other failure.
    std::unique_ptr<PgConnection> connectAlias(const QString& alias, const DatabaseLogin* login);

private:
    // nameKeyword: "service" or "dbname" for the alias; none for no alias.
    PGconn* attempt(const char* nameKeyword, const QByteArray& alias, const DatabaseLogin* login);
    std::unique_ptr<PgConnection> connect(const QString& alias, const DatabaseLogin* login);

    bool m_started = false;
};
