// A query's connection to a database of the session's engine. Once connected
// it stays connected until the session closes, also while no query is open.
#pragma once

#include <QString>
#include <memory>

class AliasConnections;
class Connection;
class Engine;
class RoutingConnection;

class TDatabase {
public:
    // An empty name is the engine's standard database. With aliases, its
    // statements that name tables of a database alias go to that database.
    TDatabase(Engine& engine, QString databaseName, AliasConnections* aliases = nullptr);
    ~TDatabase();

    const QString& DatabaseName() const { return m_databaseName; }
    // Whether the standard database is connected.
    bool Connected() const;

    // Connects when not yet connected; raises the engine's failure otherwise.
    // With aliases the standard database is connected here only when
    // standardNeeded (the statement names no alias): a statement on an
    // alias's database runs without it, also where it cannot be opened, and
    // it is connected when a statement first needs it.
    void Open(bool standardNeeded = true);
    void Close();

    // The engine's connection to the database; valid while connected.
    Connection& Handle() const { return *m_connection; }

private:
    Engine& m_engine;
    QString m_databaseName;
    AliasConnections* m_aliases;
    std::unique_ptr<Connection> m_connection;
    RoutingConnection* m_routing = nullptr;   // m_connection, when it routes to aliases
};
