#include "engine/sqlite/engine.h"

#include "engine/engineerror.h"
#include "engine/sqlite/connection.h"

#include <sqlite3.h>

#include <QDir>

void SqliteEngine::start()
{
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        throw EDBEngineError::StartFailure(rc);
    m_started = true;
}

void SqliteEngine::shutdown()
{
    // sqlite3_shutdown is left alone on purpose: it is process-wide and
    // undefined while any other SQLite connection of the process is open.
    m_started = false;
}

std::unique_ptr<Connection> SqliteEngine::connectStandard()
{
    if (!m_started)
        start();
    return std::make_unique<SqliteConnection>(QDir::current().absoluteFilePath(QString::fromLatin1(kStandardDatabase)),
                                              *workCheck);
}
