// The rows of a SQLite statement. SQLite only steps forward, so every row
// stepped over goes into a RowSpool and is read back from there.
#pragma once

#include "engine/engineerror.h"
#include "engine/spool/spooledcursor.h"

#include <optional>

class SqliteWatch;
struct sqlite3;
struct sqlite3_stmt;

// Invariant: every row stepped over is in the spool (m_rowsRead equals its
// row count), and the first row stepped settles every column's kind.
class SqliteCursor : public SpooledCursor {
public:
    // The statement is owned by the caller and outlives the cursor; the
    // watch is its connection's. A read the user stops raises EStopped
    // between two rows, and reading goes on from there at the next fetch.
    SqliteCursor(sqlite3* db, sqlite3_stmt* statement, SqliteWatch& watch);

    // Steps every row now, as one piece of work that a stop interrupts (SQLite
    // then undoes the statement), not between two rows: for a statement that
    // writes, whose write would otherwise stay open while its rows are read.
    void runToEnd();

    const std::vector<ColumnInfo>& columns() override;
    qint64 rowsReadFromEngine() const override { return m_rowsRead; }
    qint64 bytesHeld() const override;

private:
    void readUpTo(qint64 rows) override;
    bool stepOne();

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    SqliteWatch& m_watch;
    int m_columnCount;
    std::vector<ColumnInfo> m_columns;
    bool m_kindsSettled = false;
    bool m_done = false;                     // SQLite has given its last row
    bool m_running = false;                  // runToEnd is stepping
    std::optional<EDBEngineError> m_failure; // stepping failed past its first row
    qint64 m_rowsRead = 0;
};
