// The connection a query works through: statements that name tables of a
// database alias (":ALIAS:NAME", see aliasrouting.h) go to that alias's
// database, all others to the standard database.
#pragma once

#include "engine.h"

// Who makes and keeps the connections to aliases' databases (the session,
// which asks for logins).
class AliasConnections {
public:
    virtual ~AliasConnections() = default;

    // The connection to alias's database, made when first needed and kept;
    // raises the engine's failure when it cannot be made.
    virtual Connection& aliasConnection(const QString& alias) = 0;
};

class RoutingConnection : public Connection {
public:
    // aliases outlives the connection.
    RoutingConnection(std::unique_ptr<Connection> standard, AliasConnections& aliases);

    // A statement naming tables of two or more aliases is refused here, and
    // nothing runs anywhere.
    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;

    Connection& standard() const { return *m_standard; }

private:
    std::unique_ptr<Connection> m_standard;
    AliasConnections& m_aliases;
};
