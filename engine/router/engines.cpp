// Where the engines are registered; nothing else names a particular engine.
#include "engine/router/engines.h"

#include "engine/postgres/engine.h"
#include "engine/router/serverrouter.h"
#include "engine/sqlite/engine.h"
#include "engine/mariadb/engine.h"
#include "engine/odbc/engine.h"
#include "engine/odbc/link.h"
#include "engine/offthread.h"

std::unique_ptr<Engine> makeStandardEngine()
{
    return std::make_unique<SqliteEngine>();
}

std::unique_ptr<ServerEngine> makeServerEngine()
{
    // Aliases reach PostgreSQL, MariaDB/MySQL and ODBC data sources of
    // other drivers (router/aliasrule.h).
    return std::make_unique<ServerRouter>(std::make_unique<PgEngine>(), std::make_unique<MariaEngine>(),
                                          std::make_unique<OdbcEngine>());
}

bool callsLeftRunning()
{
    return OdbcLink::lettingGo() > 0 || offthread::leftRunning() > 0;
}
