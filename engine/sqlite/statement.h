// One prepared SQLite statement. Parameters left in it are refused at execute:
// SQLite would run them as NULL and give a plainly wrong result.
#pragma once

#include "engine/engine.h"

#include <QByteArray>
#include <QSet>

class SqliteWatch;
struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement : public Statement {
public:
    // Takes the prepared statement; null for a text with no statement in it
    // (only blanks and comments), which runs as nothing and gives no cursor.
    // The watch is the connection's; functions: the names of the functions
    // the statement calls, as SQLite reported them while preparing it.
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, SqliteWatch& watch, QSet<QByteArray> functions = {});
    ~SqliteStatement() override;

    std::unique_ptr<Cursor> execute() override;

    // Prepares the first statement of a UTF-8 text, or raises the engine's
    // error; tail: where the text goes on after it. Null for a text without a
    // statement.
    static sqlite3_stmt* prepareFirst(sqlite3* db, const QByteArray& text, const char** tail);

private:
    void refuseParameters() const;

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    SqliteWatch& m_watch;
    QSet<QByteArray> m_functions;
};
