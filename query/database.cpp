#include "database.h"

#include "engine/engine.h"
#include "engine/engineerror.h"

TDatabase::TDatabase(Engine& engine, QString databaseName)
    : m_engine(engine), m_databaseName(std::move(databaseName))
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
}

void TDatabase::Close()
{
    m_connection.reset();
}
