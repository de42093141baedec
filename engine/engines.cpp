// Where the engines are registered; nothing else names a particular engine.
#include "engine/engines.h"

#include "engine/postgres/engine.h"
#include "engine/sqlite/engine.h"

std::unique_ptr<Engine> makeStandardEngine()
{
    return std::make_unique<SqliteEngine>();
}

std::unique_ptr<ServerEngine> makeServerEngine()
{
    return std::make_unique<PgEngine>();
}
