// Where the engines are registered; nothing else names a particular engine.
#include "engines.h"

#include "pgengine.h"
#include "sqliteengine.h"

std::unique_ptr<Engine> makeStandardEngine()
{
    return std::make_unique<SqliteEngine>();
}

std::unique_ptr<ServerEngine> makeServerEngine()
{
    return std::make_unique<PgEngine>();
}
