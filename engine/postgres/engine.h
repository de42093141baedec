// The server engine: PostgreSQL through libpq. A database alias is a
// connection service when libpq finds one of that name (libpq itself reads
// the service files, by its own rules), otherwise a database name on libpq's
// default server; host, port, user and the rest are what libpq finds.
// Connections are made through libpq's keyword/value interface only, so no
// text of a statement ever becomes part of a connection string.
#pragma once

#include "engine/databaselogin.h"
#include "engine/engine.h"

#include <libpq-fe.h>

class PgConnection;

class PgEngine : public ServerEngine {
public:
    void start() override;
    void shutdown() override;
    bool started() const override { return m_started; }

    // libpq's default database (no alias).
    std::unique_ptr<Connection> connectStandard() override;

    // connectDatabase, giving the driver's own connection (its tests reach the
    // link beneath).
    std::unique_ptr<PgConnection> connectAlias(const QString& alias, const DatabaseLogin* login);
    std::unique_ptr<ServerConnection> connectDatabase(const QString& alias, const DatabaseLogin* login) override;

    // Whether libpq's service files define a service named alias (starting
    // the engine unless it has started); nothing is connected.
    bool serviceDefined(const QString& alias);

private:
    // nameKeyword: "service" or "dbname" for the alias; none for no alias.
    PGconn* attempt(const char* nameKeyword, const QByteArray& alias, const DatabaseLogin* login);
    std::unique_ptr<PgConnection> connect(const QString& alias, const DatabaseLogin* login);

    bool m_started = false;
};
