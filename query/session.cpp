#include "session.h"

#include "database.h"
#include "silentuser.h"
#include "engine/engine.h"
#include "engine/engineerror.h"

#include <algorithm>

namespace {

std::unique_ptr<TSession>& defaultSession()
{
    static std::unique_ptr<TSession> session;
    return session;
}

struct SessionUser {
    LoginPrompt* prompt;
    WaitPointer* pointer;
    WorkMonitor* monitor;
};

SessionEngines& installedEngines()
{
    static SessionEngines engines;
    return engines;
}

// The server engine the installed maker makes; none where none is installed.
std::unique_ptr<ServerEngine> installedServerEngine()
{
    const auto& make = installedEngines().server;
    return make ? make() : nullptr;
}

SessionUser& installedUser()
{
    static SilentSessionUser none;
    static SessionUser user{&none, &none, &none};
    return user;
}

// The hourglass for as long as it lives.
class Hourglass {
public:
    explicit Hourglass(WaitPointer& pointer) : m_pointer(pointer) { m_pointer.beginHourglass(); }
    ~Hourglass() { m_pointer.endHourglass(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    WaitPointer& m_pointer;
};

}  // namespace

void InstallSessionUser(LoginPrompt& prompt, WaitPointer& pointer, WorkMonitor& monitor)
{
    installedUser() = {&prompt, &pointer, &monitor};
}

void InstallSessionEngines(SessionEngines engines)
{
    installedEngines() = std::move(engines);
}

TSession::TSession(std::unique_ptr<Engine> engine) : TSession(std::move(engine), installedServerEngine()) {}

TSession::TSession(std::unique_ptr<Engine> engine, std::unique_ptr<ServerEngine> server)
    : TSession(std::move(engine), std::move(server), *installedUser().prompt, *installedUser().pointer,
               *installedUser().monitor)
{
}

TSession::TSession(std::unique_ptr<Engine> engine, std::unique_ptr<ServerEngine> server, LoginPrompt& prompt,
                   WaitPointer& pointer, WorkMonitor& monitor)
    : m_engine(std::move(engine)), m_server(std::move(server)), m_prompt(prompt), m_pointer(pointer),
      m_monitor(monitor)
{
    const auto serverCall = [this](bool starts) {
        if (starts)
            m_pointer.serverCallStarts();
        else
            m_pointer.serverCallEnds();
    };
    m_engine->onServerCall = serverCall;
    m_engine->workCheck = &m_monitor;
    if (m_server) {
        m_server->onServerCall = serverCall;
        m_server->workCheck = &m_monitor;
    }
}

TSession::~TSession()
{
    Close();
}

void TSession::Open()
{
    if (m_engine->started())
        return;
    Hourglass hourglass(m_pointer);
    m_engine->start();
}

bool TSession::Active() const
{
    return m_engine->started();
}

void TSession::Close()
{
    m_databases.clear();
    m_aliases.clear();
    if (m_server && m_server->started())
        m_server->shutdown();
    if (m_engine->started())
        m_engine->shutdown();
    m_pointer.endSqlWait();
}

Connection& TSession::aliasConnection(const QString& alias)
{
    auto link = std::find_if(m_aliases.begin(), m_aliases.end(), [&](const AliasLink& l) { return l.alias == alias; });
    if (link == m_aliases.end()) {
        m_aliases.push_back({alias, nullptr, std::nullopt});
        link = m_aliases.end() - 1;
    }
    if (link->connection) {
        if (link->connection->usable())
            return *link->connection;
        // A broken connection is let go (statements still using it keep it
        // alive), and the user told that what the server's session held is
        // gone, before a new session starts without it.
        link->connection.reset();
        throw EDBEngineError::SessionEnded(alias);
    }
    // A program made without a server engine reaches no alias.
    if (!m_server)
        throw EDBEngineError::StartFailure(kEngineLibraryMissing);
    if (!m_server->started()) {
        Hourglass hourglass(m_pointer);
        m_server->start();
    }
    try {
        link->connection = m_server->connectDatabase(alias, link->login ? &*link->login : nullptr);
    } catch (const ELoginFailure& failure) {
        link->login.reset();
        if (!failure.PasswordNeeded())
            throw;   // the server's text; the next run asks again
        DatabaseLogin login;
        login.user = failure.User().toUtf8();
        m_pointer.endSqlWait();   // a normal pointer to fill in the login
        if (!m_prompt.askLogin(alias, login))
            throw;   // the engine's own failure for the statement
        link->connection = m_server->connectDatabase(alias, &login);
        link->login = std::move(login);
    }
    return *link->connection;
}

TDatabase& TSession::OpenDatabase(const QString& databaseName, bool standardNeeded)
{
    Open();
    TDatabase* database = nullptr;
    for (const auto& d : m_databases)
        if (d->DatabaseName().compare(databaseName, Qt::CaseInsensitive) == 0)
            database = d.get();
    if (!database) {
        m_databases.push_back(std::make_unique<TDatabase>(*m_engine, databaseName, this));
        database = m_databases.back().get();
    }
    database->Open(standardNeeded);
    return *database;
}

TSession& DefaultSession()
{
    auto& session = defaultSession();
    if (!session)
    {
        const auto& make = installedEngines().standard;
        if (!make)
            throw EDBEngineError::StartFailure(kEngineLibraryMissing);
        session = std::make_unique<TSession>(make());
    }
    return *session;
}

void ReplaceDefaultSession(std::unique_ptr<TSession> session)
{
    defaultSession() = std::move(session);
}
