// A connection to one SQLite database file, open for as long as it lives.
#pragma once

#include "engine.h"

struct sqlite3;

class SqliteConnection : public Connection {
public:
    // Opens (creating when missing) the database file at path, in
    // write-ahead-log mode where the file system allows it; raises
    // EDBEngineError when SQLite cannot open it.
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection() override;

    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;

    // How long a statement waits for a database that another connection has
    // locked before it fails with SQLite's "database is locked".
    static constexpr int kBusyTimeoutMs = 3000;

private:
    void useWriteAheadLog();

    sqlite3* m_db = nullptr;
};
