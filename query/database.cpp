#include "database.h"

#include "engine/engine.h"
#include "engine/engineerror.h"
#include "engine/routingconnection.h"

TDatabase::TDatabase(Engine& engine, QString databaseName, AliasConnections* aliases)
    : m_engine(engine), m_databaseName(std::move(databaseName)), m_aliases(aliases)
{
}

TDatabase::~TDatabase() = default;

bool TDatabase::Connected() const
{
    return m_routing ? m_routing->standardConnected() : m_connection != nullptr;
}

void TDatabase::Open(bool standardNeeded)
{
    if (!m_connection) {
        if (!m_databaseName.isEmpty())
            throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(m_databaseName));
        if (!m_aliases) {
            m_connection = m_engine.connectStandard();
            return;
        }
        auto routing = std::make_unique<RoutingConnection>([this] { return m_engine.connectStandard(); }, *m_aliases);
        m_routing = routing.get();
        m_connection = std::move(routing);
    }
    if (m_routing && standardNeeded)
        m_routing->standard();
}

void TDatabase::Close()
{
    m_routing = nullptr;
    m_connection.reset();
}
