#include "engine/sqlite/error.h"

#include <cerrno>
#include <sqlite3.h>

EDBEngineError sqliteError(int code, sqlite3* db)
{
    std::vector<EngineErrorEntry> stack;
    if (db) {
        const int extended = sqlite3_extended_errcode(db);
        stack.push_back({QString::fromUtf8(sqlite3_errstr(extended)), QString::fromUtf8(sqlite3_errmsg(db))});
    }
    // Memory the system would not map (the shared-memory index of a WAL
    // file, say) is reported as an I/O failure: it is a shortage of memory.
    const bool outOfMemory = db && (code & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOMEM;
    return EDBEngineError(code, QString::fromUtf8(sqlite3_errstr(outOfMemory ? SQLITE_NOMEM : code)), std::move(stack));
}

EDBEngineError sqliteErrorIn(int code, sqlite3* db, const QByteArray& utf8Text)
{
    EDBEngineError failure = sqliteError(code, db);
    const int offset = db ? sqlite3_error_offset(db) : -1;
    if (offset >= 0 && offset <= utf8Text.size())
        failure.SetPlace({QString::fromUtf8(utf8Text.left(offset)).size(), false});
    return failure;
}

EDBEngineError sqliteRefusal(const QString& what, const QString& detail)
{
    return EDBEngineError(SQLITE_ERROR, what, {{QString(), detail}});
}
