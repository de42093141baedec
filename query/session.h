// The engine session: starts the engine at its first use (not at start-up),
// keeps it started and keeps the databases its queries connected until it
// closes. Queries use the default session. It also connects the server
// databases that statements name through aliases, asking the user for a
// login when a server wants a password, and shows the SQL-wait cursor while
// the servers work. Engines and the user are reached through interfaces only.
#pragma once

#include "engine/databaselogin.h"
#include "engine/routingconnection.h"
#include "loginprompt.h"
#include "waitpointer.h"
#include "workmonitor.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Engine;
class ServerConnection;
class ServerEngine;
class TDatabase;

class TSession : public AliasConnections {
public:
    // server connects the aliases' databases; by default one the installed
    // server maker makes (InstallSessionEngines). prompt, pointer and monitor are the
    // user's side, by default those installed with InstallSessionUser; they
    // outlive the session.
    explicit TSession(std::unique_ptr<Engine> engine);
    TSession(std::unique_ptr<Engine> engine, std::unique_ptr<ServerEngine> server);
    TSession(std::unique_ptr<Engine> engine, std::unique_ptr<ServerEngine> server, LoginPrompt& prompt,
             WaitPointer& pointer, WorkMonitor& monitor);
    ~TSession() override;
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Starts the engine unless it has started, showing the hourglass while it
    // starts. A failed start leaves nothing started; the next call tries again.
    void Open();
    bool Active() const;

    // Closes every database and shuts the engine down; the logins given are
    // overwritten and forgotten.
    void Close();

    // The session's database of that name, opened (the engine started and the
    // database connected) unless it is already; standardNeeded as
    // TDatabase::Open takes it.
    TDatabase& OpenDatabase(const QString& databaseName, bool standardNeeded = true);

    Engine& StandardEngine() const { return *m_engine; }
    ServerEngine& Server() const { return *m_server; }

    // The connection to an alias's database: kept from its first use. Found
    // broken, it is dropped and the call fails once (the server's session is
    // gone); the next call connects again. The server engine starts at the
    // first such call, with the hourglass; a failed start leaves it
    // unstarted, and the next call tries again. When the server wants a password the login
    // prompt asks for user name and password; they stay with the session for
    // later connections. Cancel raises the engine's own failure; a refused
    // password raises the server's, and the next run asks again. The
    // SQL-wait cursor goes before the user is asked.
    Connection& aliasConnection(const QString& alias) override;

    // A piece of work the user waits for, from construction to destruction:
    // the engines' long calls within it show progress and can be stopped
    // (WorkMonitor).
    class Work {
    public:
        explicit Work(TSession& session) : m_monitor(session.m_monitor) { m_monitor.beginWork(); }
        ~Work() { m_monitor.endWork(); }
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        WorkMonitor& m_monitor;
    };

    // Normal pointer at once: the run ended with an engine error or without a
    // cursor.
    void EndSqlWait() { m_pointer.endSqlWait(); }

private:
    struct AliasLink {
        QString alias;
        std::unique_ptr<ServerConnection> connection;
        std::optional<DatabaseLogin> login;
    };

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ServerEngine> m_server;
    LoginPrompt& m_prompt;
    WaitPointer& m_pointer;
    WorkMonitor& m_monitor;
    std::vector<std::unique_ptr<TDatabase>> m_databases;
    std::vector<AliasLink> m_aliases;
};

// The user's side for the sessions made from now on: the program installs its
// login dialog, cursors and progress at start-up. All must live as long as
// those sessions (the program's end).
void InstallSessionUser(LoginPrompt& prompt, WaitPointer& pointer, WorkMonitor& monitor);

// The engines sessions are made with: the program installs them where it is
// wired (engine/router/engines.h), so this layer names no particular engine.
struct SessionEngines {
    std::function<std::unique_ptr<Engine>()> standard;
    std::function<std::unique_ptr<ServerEngine>()> server;
};
void InstallSessionEngines(SessionEngines engines);

// The default session, made with the installed engines at its first use and closed
// when the program ends.
TSession& DefaultSession();

// Puts session in the default session's place (the old one closes). Queries
// must be closed first. For tests that need a fresh or a particular engine.
void ReplaceDefaultSession(std::unique_ptr<TSession> session);
