// A query's connection to a database of the session's engine. Once connected
// it stays connected until the session closes, also while no query is open.
#pragma once

#include <QString>
#include <memory>

class AliasConnections;
class Connection;
class Engine;

class TDatabase {
public:
    // An empty name is the engine's standard database. With aliases, its
    // statements that name tables of a database alias go to that database.
    TDatabase(Engine& engine, QString databaseName, AliasConnections* aliases = nullptr);
    ~TDatabase();

    const QString& DatabaseName() const { return m_databaseName; }
    bool Connected() const { return m_connection != nullptr; }

    // Connects when not yet connected; raises the engine's failure otherwise.
    void Open();
    void Close();

    // Valid while connected.
    Connection& connection() const { return *m_connection; }

private:
    Engine& m_engine;
    QString m_databaseName;
    AliasConnections* m_aliases;
    std::unique_ptr<Connection> m_connection;
};
