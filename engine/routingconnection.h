// The connection a query works through: statements that name tables of a
// database alias (":ALIAS:NAME", see sqltext/aliasrouting.h) go to that alias's
// database, all others to the standard database. The standard database is
// connected when a statement first needs it, so statements on aliases run
// where it cannot be opened (a working folder without write permission).
#pragma once

#include "engine/engine.h"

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
    using StandardConnector = std::function<std::unique_ptr<Connection>()>;

    // connectStandard connects the standard database or raises the engine's
    // failure; aliases outlives the connection.
    RoutingConnection(StandardConnector connectStandard, AliasConnections& aliases);

    // A statement naming tables of two or more aliases is refused here, and
    // nothing runs anywhere.
    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;

    // The standard database, connected now unless it is already; a failure
    // is raised and the next call tries again.
    Connection& standard();
    bool standardConnected() const { return m_standard != nullptr; }

    // Whether the text goes to the standard database (it names no alias).
    static bool onStandard(const QByteArray& ansiText);

private:
    StandardConnector m_connectStandard;
    std::unique_ptr<Connection> m_standard;
    AliasConnections& m_aliases;
};
