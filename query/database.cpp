#include "database.h"

#include "engine/engine.h"
#include "engine/engineerror.h"
#include "engine/routingconnection.h"

TDatabase::TDatabase(Engine& engine, QString databaseName, AliasConnections* aliases)
    : m_engine(engine), m_databaseName(std::move(databaseName)), m_aliases(aliases)
{
}

TDatabase::~TDatabase() = default;

void TDatabase::Open()
{
    if (m_connection)
        return;
    if (!m_databaseName.isEmpty())
        throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(m_databaseName));
    m_connection = m_engine.connectStandard();
    if (m_aliases)
        m_connection = std::make_unique<RoutingConnection>(std::move(m_connection), *m_aliases);
}

void TDatabase::Close()
{
    m_connection.reset();
}
