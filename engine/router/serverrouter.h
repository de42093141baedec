// The server engine of the program's aliases: each alias goes to PostgreSQL,
// to MariaDB/MySQL or to the ODBC engine by the rule of aliasrule.h, looked
// up as the alias is first connected. Each engine starts at its own first
// use, so a missing library of one never stands in the way of the other.
#pragma once

#include "engine/mariadb/engine.h"
#include "engine/odbc/engine.h"

#include "engine/engine.h"

class PgEngine;

class ServerRouter : public ServerEngine {
public:
    ServerRouter(std::unique_ptr<PgEngine> pg, std::unique_ptr<MariaEngine> maria, std::unique_ptr<OdbcEngine> odbc);
    ~ServerRouter() override;

    void start() override;
    void shutdown() override;
    bool started() const override { return m_started; }

    // PostgreSQL's standard database.
    std::unique_ptr<Connection> connectStandard() override;
    std::unique_ptr<ServerConnection> connectDatabase(const QString& alias, const DatabaseLogin* login) override;

private:
    void share();
    std::unique_ptr<ServerConnection> connectDefaultServerDatabase(const QString& alias, const DatabaseLogin* login);

    std::unique_ptr<PgEngine> m_pg;
    std::unique_ptr<MariaEngine> m_maria;
    std::unique_ptr<OdbcEngine> m_odbc;
    bool m_started = false;
};
