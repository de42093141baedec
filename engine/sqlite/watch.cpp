#include "engine/sqlite/watch.h"

#include "engine/sqlite/error.h"

#include <sqlite3.h>

SqliteWatch::SqliteWatch(sqlite3* db, WorkCheck& check) : m_db(db), m_check(check)
{
    sqlite3_progress_handler(m_db, kStepsPerCheck, onProgress, this);
    sqlite3_busy_handler(m_db, onBusy, this);
}

SqliteWatch::~SqliteWatch()
{
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    sqlite3_busy_handler(m_db, nullptr, nullptr);
}

void SqliteWatch::begin(WorkStage stage, qint64 rowsRead)
{
    m_stage = stage;
    m_rows = rowsRead;
    m_stopAsked = false;
}

bool SqliteWatch::keepGoing()
{
    if (m_check.keepGoing(m_stage, m_rows))
        return true;
    if (!m_stopAsked) {
        m_stopAsked = true;
        m_sinceStop.start();
    }
    return false;
}

int SqliteWatch::onProgress(void* watch)
{
    auto& self = *static_cast<SqliteWatch*>(watch);
    if (self.keepGoing())
        return 0;
    // Reading goes on to the end of the row under way, so the result stays
    // readable; the reader stops between rows.
    if (self.m_stage == WorkStage::Reading && self.m_sinceStop.elapsed() < kRowGraceMs)
        return 0;
    return 1;
}

int SqliteWatch::onBusy(void* watch, int attempts)
{
    auto& self = *static_cast<SqliteWatch*>(watch);
    if (qint64(attempts) * timing::kLockRetryMs >= kBusyTimeoutMs || !self.keepGoing())
        return 0;
    sqlite3_sleep(timing::kLockRetryMs);
    return 1;
}

bool SqliteWatch::stoppedBy(int rc) const
{
    const int primary = rc & 0xff;
    return primary == SQLITE_INTERRUPT || (m_stopAsked && primary == SQLITE_BUSY);
}

void SqliteWatch::raise(int rc) const
{
    const EDBEngineError own = sqliteError(rc, m_db);
    if (stoppedBy(rc))
        throw EStopped(rc, own.Stack());
    throw own;
}
