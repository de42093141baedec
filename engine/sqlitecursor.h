// The rows of a SQLite statement. SQLite only steps forward, so every row
// stepped over goes into a RowSpool and is read back from there.
#pragma once

#include "engine.h"
#include "engineerror.h"
#include "rowspool.h"

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

class SqliteCursor : public Cursor {
public:
    // The statement is owned by the caller and outlives the cursor.
    SqliteCursor(sqlite3* db, sqlite3_stmt* statement);

    const std::vector<ColumnInfo>& columns() override;
    int fetch(qint64 first, int count, std::vector<Row>& rows) override;
    qint64 fetchLast(int count, std::vector<Row>& rows) override;
    qint64 rowsReadFromEngine() const override { return m_rowsRead; }
    qint64 bytesHeld() const override;

private:
    bool stepOne();

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    int m_columnCount;
    std::vector<ColumnInfo> m_columns;
    bool m_kindsSettled = false;
    bool m_done = false;                     // SQLite has given its last row
    std::optional<EDBEngineError> m_failure; // stepping failed past its first row
    qint64 m_rowsRead = 0;
    RowSpool m_spool;
};
