#include "engine/sqlite/error.h"

#include <sqlite3.h>

EDBEngineError sqliteError(int code, sqlite3* db)
{
    std::vector<EngineErrorEntry> stack;
    if (db) {
        const int extended = sqlite3_extended_errcode(db);
        stack.push_back({QString::fromUtf8(sqlite3_errstr(extended)), QString::fromUtf8(sqlite3_errmsg(db))});
    }
    return EDBEngineError(code, QString::fromUtf8(sqlite3_errstr(code)), std::move(stack));
}

EDBEngineError sqliteRefusal(const QString& what, const QString& detail)
{
    return EDBEngineError(SQLITE_ERROR, what, {{QString(), detail}});
}
