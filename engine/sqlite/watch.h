// A SQLite connection's long work, watched: SQLite calls back every few
// thousand steps of its virtual machine and while it waits for a lock, and
// the watch asks the WorkCheck whether to go on. A statement being carried
// out is interrupted at once when told to stop (SQLite undoes what it had
// changed); rows being read stop between two rows, so that the rows read
// stay and the result can be read on later, unless one row takes longer
// than kRowGraceMs to make.
#pragma once

#include "core/timing.h"
#include "engine/engineerror.h"
#include "engine/workcheck.h"

#include <QElapsedTimer>

struct sqlite3;

class SqliteWatch {
public:
    // Watches db's work for as long as it lives; db outlives the watch.
    SqliteWatch(sqlite3* db, WorkCheck& check);
    ~SqliteWatch();
    SqliteWatch(const SqliteWatch&) = delete;
    SqliteWatch& operator=(const SqliteWatch&) = delete;

    // A call to SQLite begins: what it does, and the rows read so far.
    void begin(WorkStage stage, qint64 rowsRead);
    // A row has been read: the call is reading rows now.
    void reading(qint64 rowsRead)
    {
        m_stage = WorkStage::Reading;
        m_rows = rowsRead;
    }
    // Whether the user asked to stop since the call began.
    bool stopAsked() const { return m_stopAsked; }

    // Whether SQLite's result code rc comes of a stop: interrupted, or a
    // wait for a lock given up.
    bool stoppedBy(int rc) const;
    // Raises the failure for rc: EStopped after a stop, otherwise SQLite's own.
    [[noreturn]] void raise(int rc) const;

    static constexpr int kStepsPerCheck = 1000;
    static constexpr int kRowGraceMs = timing::kRowGraceMs;
    // How long a statement waits for a database that another connection has
    // locked before it fails with SQLite's "database is locked".
    static constexpr int kBusyTimeoutMs = timing::kLockWaitMs;

private:
    static int onProgress(void* watch);
    static int onBusy(void* watch, int attempts);
    bool keepGoing();

    sqlite3* m_db;
    WorkCheck& m_check;
    WorkStage m_stage = WorkStage::Running;
    qint64 m_rows = 0;
    bool m_stopAsked = false;
    QElapsedTimer m_sinceStop;
};
