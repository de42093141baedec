#include "session.h"

#include "database.h"
#include "engine/engine.h"
#include "engine/sqliteengine.h"

#include <QCursor>
#include <QGuiApplication>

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

TSession::TSession(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)) {}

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
    if (m_engine->started())
        m_engine->shutdown();
}

TDatabase& TSession::OpenDatabase(const QString& databaseName)
{
    Open();
    TDatabase* database = nullptr;
    for (const auto& d : m_databases)
        if (d->DatabaseName().compare(databaseName, Qt::CaseInsensitive) == 0)
            database = d.get();
    if (!database) {
        m_databases.push_back(std::make_unique<TDatabase>(*m_engine, databaseName));
        database = m_databases.back().get();
    }
    database->Open();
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
