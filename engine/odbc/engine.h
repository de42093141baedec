// The engine of ODBC data sources: any database whose driver unixODBC knows
// (SQL Server, Firebird, DB2, ClickHouse...) reached by the data source's name
// as the alias. Connections are made with SQLConnectW(alias, user, password),
// which never prompts and never has the name parsed again; a data source that wants a login it was not given, or
// refused the one given, raises ELoginFailure so that the user is asked.
#pragma once

#include "engine/engine.h"

class OdbcConnection;

class OdbcEngine : public ServerEngine {
public:
    // Loads the driver manager (libodbc.so.2).
    void start() override;
    void shutdown() override;
    bool started() const override { return m_started; }

    // The standard database is not reached through a data source.
    std::unique_ptr<Connection> connectStandard() override;

    // connectDatabase, giving the engine's own connection (tests).
    std::unique_ptr<OdbcConnection> connectSource(const QString& alias, const DatabaseLogin* login);
    std::unique_ptr<ServerConnection> connectDatabase(const QString& alias, const DatabaseLogin* login) override;

private:
    bool m_started = false;
};

// Whether the driver's records of a failed connect say the login was
// refused (SQLSTATE 28000, or the class 28 codes drivers give instead).
struct OdbcDiagnostic;
bool odbcLoginRefused(const std::vector<OdbcDiagnostic>& records);
