#include "engine/sqlite/statement.h"

#include "engine/sqlite/cursor.h"
#include "engine/sqlite/error.h"
#include "engine/sqlite/watch.h"

#include <sqlite3.h>

#include <QStringList>

namespace {

// Makes the connection read the database's schema, which it otherwise does at
// the first statement that names a table.
void loadSchema(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master", -1, &statement, nullptr);
    sqlite3_finalize(statement);
}

}  // namespace

sqlite3_stmt* SqliteStatement::prepareFirst(sqlite3* db, const QByteArray& text, const char** tail)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, tail);
    if (rc == SQLITE_SCHEMA) {
        // A statement that fails before it names a table ("SELECT nosuchcol")
        // on a connection that has not yet read a non-empty schema is told
        // "database schema has changed" over its own error. With the schema
        // read, the same text fails with its own code, as on any later run.
        sqlite3_finalize(statement);
        statement = nullptr;
        loadSchema(db);
        rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, tail);
    }
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw sqliteErrorIn(rc, db, text);
    }
    return statement;
}

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement, SqliteWatch& watch,
                                 QSet<QByteArray> functions)
    : m_db(db), m_statement(statement), m_watch(watch), m_functions(std::move(functions))
{
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::refuseParameters() const
{
    const int count = sqlite3_bind_parameter_count(m_statement);
    if (count == 0)
        return;
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(m_statement, i);
        if (name)
            names << QString::fromUtf8(name);
        else if (!names.contains(QStringLiteral("?")))
            names << QStringLiteral("?");
    }
    throw sqliteRefusal(QStringLiteral("The statement has parameters without values"),
                        QStringLiteral("Nothing was run: no value is given for %1. Write the values into the statement.")
                            .arg(names.join(QStringLiteral(", "))));
}

std::unique_ptr<Cursor> SqliteStatement::execute()
{
    if (!m_statement)
        return nullptr;
    refuseParameters();
    sqlite3_reset(m_statement);
    if (sqlite3_column_count(m_statement) > 0) {
        auto cursor = std::make_unique<SqliteCursor>(m_db, m_statement, m_watch, m_functions);
        // A statement that writes (INSERT ... RETURNING) holds its write, and
        // the lock on the file, until its last row is read: it runs to its
        // end at once, its rows kept in the spool, and its write is committed
        // before the first row shows.
        if (!sqlite3_stmt_readonly(m_statement))
            cursor->runToEnd();
        return cursor;
    }
    m_watch.begin(WorkStage::Running, 0);
    int rc;
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // An interrupted statement has been undone by SQLite before this.
        sqlite3_reset(m_statement);
        m_watch.raise(rc);
    }
    sqlite3_reset(m_statement);
    return nullptr;
}
