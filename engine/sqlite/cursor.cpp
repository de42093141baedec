#include "engine/sqlite/cursor.h"

#include "engine/sqlite/columnkind.h"
#include "engine/sqlite/error.h"
#include "engine/sqlite/watch.h"

#include <sqlite3.h>

#include <algorithm>

SqliteCursor::SqliteCursor(sqlite3* db, sqlite3_stmt* statement, SqliteWatch& watch)
    : m_db(db), m_statement(statement), m_watch(watch), m_columnCount(sqlite3_column_count(statement))
{
    m_columns.reserve(size_t(m_columnCount));
    for (int i = 0; i < m_columnCount; ++i) {
        const char* declared = sqlite3_column_decltype(statement, i);
        m_columns.push_back(sqliteColumn(QString::fromUtf8(sqlite3_column_name(statement, i)),
                                         QByteArray(declared ? declared : "")));
    }
}

const std::vector<ColumnInfo>& SqliteCursor::columns()
{
    if (!m_kindsSettled) {
        const bool open = std::any_of(m_columns.begin(), m_columns.end(),
                                      [](const ColumnInfo& c) { return c.kind == FieldKind::Unknown; });
        // The first row settles what the declared types leave open (the row is
        // kept, so nothing is read twice).
        if (open && m_spool.rowCount() == 0) {
            m_watch.begin(WorkStage::Running, 0);
            stepOne();
        }
        for (ColumnInfo& c : m_columns)
            if (c.kind == FieldKind::Unknown)  // no row to tell
                settleFromStoredValue(c, SQLITE_NULL);
        m_kindsSettled = true;
    }
    return m_columns;
}

// Steps to the next row and keeps it; false at the end of the result.
bool SqliteCursor::stepOne()
{
    if (m_failure)
        throw *m_failure;
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        ++m_rowsRead;
        const bool first = m_rowsRead == 1;
        m_spool.beginRow();
        for (int i = 0; i < m_columnCount; ++i) {
            const int type = sqlite3_column_type(m_statement, i);
            if (first && m_columns[size_t(i)].kind == FieldKind::Unknown)
                settleFromStoredValue(m_columns[size_t(i)], type);
            switch (type) {
            case SQLITE_INTEGER:
                m_spool.addInteger(sqlite3_column_int64(m_statement, i));
                break;
            case SQLITE_FLOAT:
                m_spool.addReal(sqlite3_column_double(m_statement, i));
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
                m_spool.addText(text, sqlite3_column_bytes(m_statement, i));
                break;
            }
            case SQLITE_BLOB: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, i));
                m_spool.addBlob(data, sqlite3_column_bytes(m_statement, i));
                break;
            }
            default:
                m_spool.addNull();
                break;
            }
        }
        m_spool.endRow();
        if (!m_running)
            m_watch.reading(m_rowsRead);
        Q_ASSERT(!first || std::none_of(m_columns.begin(), m_columns.end(),
                                        [](const ColumnInfo& c) { return c.kind == FieldKind::Unknown; }));
        return true;
    }
    if (rc == SQLITE_DONE) {
        m_done = true;
        // Ends the statement's read transaction, so other writers are not held up.
        sqlite3_reset(m_statement);
        return false;
    }
    // Stepping again after a failure would start the result over; before the
    // first row that is a clean retry, after it the result is broken off.
    sqlite3_reset(m_statement);
    if (m_rowsRead > 0) {
        m_failure = m_watch.stoppedBy(rc)
                        ? EDBEngineError(rc, QStringLiteral("The result was broken off by a stop"),
                                         {{QString(), QStringLiteral("A row took long to make and was stopped; run "
                                                                     "the statement again to read past row %1")
                                                          .arg(m_rowsRead)}})
                        : sqliteError(rc, m_db);
    }
    m_watch.raise(rc);
}

void SqliteCursor::runToEnd()
{
    m_running = true;
    m_watch.begin(WorkStage::Running, 0);
    try {
        while (stepOne()) {
        }
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
}

void SqliteCursor::readUpTo(qint64 rows)
{
    m_watch.begin(m_rowsRead == 0 ? WorkStage::Running : WorkStage::Reading, m_rowsRead);
    while (m_spool.rowCount() < rows) {
        // Between two rows: what has been read stays, and the next read goes
        // on from here.
        if (m_watch.stopAsked())
            throw EStopped(SQLITE_INTERRUPT);
        if (!stepOne())
            break;
    }
    Q_ASSERT(m_rowsRead == m_spool.rowCount());
}

qint64 SqliteCursor::bytesHeld() const
{
    return qint64(sizeof(*this)) + m_spool.bytesHeld();
}
