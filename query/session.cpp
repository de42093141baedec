#include "session.h"

#include "database.h"
#include "engine/engine.h"
#include "engine/pgconnection.h"
#include "engine/pgengine.h"
#include "engine/pgerror.h"
#include "engine/sqliteengine.h"
#include "platform/logindialog.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

namespace {

std::unique_ptr<TSession>& defaultSession()
{
    static std::unique_ptr<TSession> session;
    return session;
}

// The hourglass for as long as it lives, where there is a screen to show it.
class Hourglass {
public:
    Hourglass() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~Hourglass()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    bool m_shown;
};

}  // namespace

TSession::TSession(std::unique_ptr<Engine> engine) : TSession(std::move(engine), std::make_unique<PgEngine>()) {}

TSession::TSession(std::unique_ptr<Engine> engine, std::unique_ptr<PgEngine> server)
    : m_engine(std::move(engine)), m_server(std::move(server))
{
    const auto serverCall = [this] { m_sqlWait.serverCall(); };
    m_engine->onServerCall = serverCall;
    m_server->onServerCall = serverCall;
}

TSession::~TSession()
{
    Close();
}

void TSession::Open()
{
    if (m_engine->started())
        return;
    Hourglass hourglass;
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
    if (m_server->started())
        m_server->shutdown();
    if (m_engine->started())
        m_engine->shutdown();
    m_sqlWait.end();
}

Connection& TSession::aliasConnection(const QString& alias)
{
    auto link = std::find_if(m_aliases.begin(), m_aliases.end(), [&](const AliasLink& l) { return l.alias == alias; });
    if (link == m_aliases.end()) {
        m_aliases.push_back({alias, nullptr, std::nullopt});
        link = m_aliases.end() - 1;
    }
    if (link->connection && link->connection->usable())
        return *link->connection;
    // A broken connection is let go; statements still using it keep it alive.
    link->connection.reset();
    try {
        link->connection = m_server->connectAlias(alias, link->login ? &*link->login : nullptr);
    } catch (const ELoginFailure& failure) {
        link->login.reset();
        if (!failure.passwordNeeded())
            throw;   // the server's text; the next run asks again
        DatabaseLogin login;
        login.user = failure.user().toUtf8();
        m_sqlWait.end();   // a normal pointer to fill in the dialog
        if (!LoginDialog(alias, login.user, login.password))
            throw;   // the engine's own failure for the statement
        link->connection = m_server->connectAlias(alias, &login);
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
        session = std::make_unique<TSession>(std::make_unique<SqliteEngine>());
    return *session;
}

void ReplaceDefaultSession(std::unique_ptr<TSession> session)
{
    defaultSession() = std::move(session);
}
