// Whether a SQLite query can be read again by position, giving the same rows
// in the same places as reading it forward, by SQLite's own account: the
// functions it calls as SQLite reports them while it prepares the query, how
// SQLite records each of them, and the plan SQLite makes for the query read
// by position beside the plan of the query as written.
#pragma once

#include <QByteArray>
#include <QSet>

struct sqlite3;
struct sqlite3_stmt;

// Collects the name of every function a statement calls while one is
// prepared on db within its lifetime: SQLite reports each call to the
// connection's authorizer, which this is for as long as it lives (and
// allows everything).
class FunctionsCalled {
public:
    explicit FunctionsCalled(sqlite3* db);
    ~FunctionsCalled();
    FunctionsCalled(const FunctionsCalled&) = delete;
    FunctionsCalled& operator=(const FunctionsCalled&) = delete;

    QSet<QByteArray> names;   // in lower case

private:
    static int onAuthorize(void* self, int action, const char*, const char* name, const char*, const char*);
    sqlite3* m_db;
};

namespace repeatable {

// True when SQLite holds every one of the functions to give the same result
// for the same arguments: each of its forms on db is flagged deterministic
// (SQLITE_DETERMINISTIC, as the connection's function list reports), and a
// built-in one is not refused by SQLite as reading the clock when asked for
// 'now' in an index expression, where SQLite refuses every function that
// would not repeat (the date and time functions are flagged deterministic
// and refused there only for 'now' and the like, at the call).
bool deterministic(sqlite3* db, const QSet<QByteArray>& functions);

// The query's text (sqlite3_sql) in parentheses, to be read as a subquery;
// empty when the text is not taken as one (it holds a semicolon).
QByteArray asSubquery(sqlite3_stmt* query);

// True when SQLite plans positional as it plans the query: the same steps of
// EXPLAIN QUERY PLAN, in the same order, and the same tables, indexes,
// sorters and temporary b-trees opened by the programs (EXPLAIN QUERY PLAN
// writes "USE TEMP B-TREE FOR ORDER BY" both for a full sort and for the
// top rows kept for a LIMIT, which order equal keys differently).
bool samePlan(sqlite3* db, sqlite3_stmt* query, const QByteArray& positional);

}  // namespace repeatable
