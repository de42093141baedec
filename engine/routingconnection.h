// The connection a query works through: statements that name tables of a
// database alias (":ALIAS:NAME", see sqltext/aliasrouting.h) go to that alias's
// database, all others to the standard database. The standard database is
// connected when a statement first needs it, so statements on aliases run
// where it cannot be opened (a working folder without write permission).
#pragma once

#include "engine/engine.h"
#include "engine/sqltext/offsetmap.h"

#include <optional>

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

    // A failure's place (EDBEngineError::Place), in preparing and in
    // executing, is one of the text given here, whatever alias names were
    // rewritten on the way. A statement naming tables of two or more aliases
    // is refused here, and
    // nothing runs anywhere; so is one that, after a dialect() call, goes
    // elsewhere or is read another way than that call told.
    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;

    // The standard database, connected now unless it is already; a failure
    // is raised and the next call tries again.
    Connection& standard();
    bool standardConnected() const { return m_standard != nullptr; }

    // The dialect of the database the text goes to.
    Dialect dialect(const QByteArray& ansiText) override;

    // Whether the text goes to the standard database (no reading of it, in
    // any dialect, names an alias).
    static bool onStandard(const QByteArray& ansiText);

private:
    struct Destination {
        Connection* connection;
        QByteArray text;   // what to prepare there
        Dialect dialect;
        OffsetMap map;     // each character of text to its place in the text given
    };
    // What the last dialect() told, for the prepare that follows it.
    struct Told {
        Connection* connection;
        Dialect dialect;
    };
    std::optional<Told> m_told;

    // Where the text goes. The aliases that any reading finds are the
    // candidates; the text goes to the one whose own dialect finds exactly
    // it, or to the standard database when none names an alias in its own
    // reading; a text that reads both ways is refused. told: the dialect of
    // its connection, already asked.
    Destination destination(const QByteArray& ansiText, const Told* told);

    StandardConnector m_connectStandard;
    std::unique_ptr<Connection> m_standard;
    AliasConnections& m_aliases;
};
