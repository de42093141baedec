// The MariaDB and MySQL engine: MariaDB Connector/C, loaded at its first use.
// A database is an ODBC data source whose driver is MariaDB's or MySQL's
// (engine/router/aliasrule.h); its Server, Port, Socket, Database, User or
// UID, Password or PWD, TLS keys (SSLKey, SSLCert, SSLCA, SSLCAPath,
// SSLCipher, SSLVerify, ForceTLS) and connect timeout (ConnectTimeout, or
// CONN_TIMEOUT) are read through unixODBC (engine/odbcini/datasources.h); the
// ODBC driver itself is not used.
#pragma once

#include "target.h"

#include "engine/engine.h"

class MariaConnection;

class MariaEngine : public ServerEngine {
public:
    void start() override;
    void shutdown() override;
    bool started() const override { return m_started; }

    // There is no standard MariaDB database: every one is named by an alias.
    std::unique_ptr<Connection> connectStandard() override;

    // The database of the data source alias. A refused login (no password,
    // or a wrong one) raises ELoginFailure, asking for a login unless login
    // was given.
    std::unique_ptr<ServerConnection> connectDatabase(const QString& alias, const DatabaseLogin* login) override;
    // The same, giving the driver's own connection (its tests reach the link beneath).
    std::unique_ptr<MariaConnection> connectSource(const QString& alias, const DatabaseLogin* login);

private:
    bool m_started = false;
};

// Where the data source alias is and as whom, with login's user name and
// password in place of its own when given.
MariaTarget mariaTarget(const QString& alias, const DatabaseLogin* login);
