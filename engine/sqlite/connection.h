// A connection to one SQLite database file, open for as long as it lives.
#pragma once

#include "engine/engine.h"
#include "engine/sqlite/watch.h"

struct sqlite3;

class SqliteConnection : public Connection {
public:
    // Opens (creating when missing) the database file at path, in
    // write-ahead-log mode where the file system allows it; raises
    // EDBEngineError when SQLite cannot open it. Long work on it asks check
    // whether to go on.
    explicit SqliteConnection(const QString& path, WorkCheck& check = WorkCheck::never());
    ~SqliteConnection() override;

    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;

private:
    void useWriteAheadLog();

    sqlite3* m_db = nullptr;
    std::unique_ptr<SqliteWatch> m_watch;
};
