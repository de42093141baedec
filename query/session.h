// The engine session: starts the engine at its first use (not at start-up),
// keeps it started and keeps the databases its queries connected until it
// closes. Queries use the default session.
#pragma once

#include <QString>
#include <memory>
#include <vector>

class Engine;
class TDatabase;

class TSession {
public:
    explicit TSession(std::unique_ptr<Engine> engine);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Starts the engine unless it has started, showing the hourglass while it
    // starts. A failed start leaves nothing started; the next call tries again.
    void Open();
    bool Active() const;

    // Closes every database and shuts the engine down.
    void Close();

    // The session's database of that name, opened (the engine started and the
    // database connected) unless it is already.
    TDatabase& OpenDatabase(const QString& databaseName);

    Engine& engine() const { return *m_engine; }

private:
    std::unique_ptr<Engine> m_engine;
    std::vector<std::unique_ptr<TDatabase>> m_databases;
};

// The default session, made with the SQLite engine at its first use and closed
// when the program ends.
TSession& DefaultSession();

// Puts session in the default session's place (the old one closes). Queries
// must be closed first. For tests that need a fresh or a particular engine.
void ReplaceDefaultSession(std::unique_ptr<TSession> session);
