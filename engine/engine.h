// The database engine behind the query: a small interface that the embedded
// engine (SQLite) and the server engines (PostgreSQL, MariaDB/MySQL, ODBC data
// sources) implement; a server engine also reaches databases by alias
// (ServerEngine). Every
// failure is raised as EDatabaseError (EDBEngineError for the engine's own
// result codes). Objects are owned by whoever asked for them; a cursor must not
// outlive its statement, nor a statement its connection.
#pragma once

#include "engine/columninfo.h"
#include "engine/databaselogin.h"
#include "engine/value.h"
#include "engine/workcheck.h"
#include "engine/sqltext/dialect.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The rows of one result, reached by absolute position. Engines evaluate
// each row once: they read their rows forward and keep the rows they have
// passed (see RowSpool), or, where a server keeps the rows it has made, read
// rows past those again from the server, so that any row can be read again
// without the engine evaluating it again. Positions are 0-based. On failure a call raises and
// the rows vector may hold part of the request; rows read from the engine
// before the failure stay readable.
class Cursor {
public:
    virtual ~Cursor() = default;

    // One entry per result column, in order. May read the first row from the
    // engine to settle the kind of a column whose type the engine leaves open.
    virtual const std::vector<ColumnInfo>& columns() = 0;

    // Up to count rows from the absolute row first, appended to rows; returns
    // how many were appended: fewer than count only at the end of the result,
    // none when first lies beyond it. Reads from the engine only the rows up to
    // the last one asked for; nothing ahead.
    virtual int fetch(qint64 first, int count, std::vector<Row>& rows) = 0;

    // The last count rows (all when the result is shorter), appended to rows;
    // returns the absolute position of the first of them (0 for an empty
    // result, with nothing appended).
    virtual qint64 fetchLast(int count, std::vector<Row>& rows) = 0;

    // Rows taken from the engine so far, not counting re-reads of kept rows.
    virtual qint64 rowsReadFromEngine() const = 0;

    // Memory the cursor holds on the program's side (buffers, index), bytes.
    virtual qint64 bytesHeld() const = 0;
};

class Statement {
public:
    virtual ~Statement() = default;

    // Carries the statement out. Gives a cursor over its result set, reading no
    // row yet, or nullptr when it produced no result columns: it has then run
    // to the end.
    virtual std::unique_ptr<Cursor> execute() = 0;
};

class Connection {
public:
    virtual ~Connection() = default;

    // Prepares exactly one statement for a read-only answer. The text is in the
    // editor's 8-bit code page. Text holding more than one statement, or a NUL
    // character, is refused here, before anything runs.
    virtual std::unique_ptr<Statement> prepare(const QByteArray& ansiText) = 0;

    // The character that opens and closes an identifier in the engine's SQL
    // (table names of ":ALIAS:NAME" are sent quoted with it).
    virtual char identifierQuote() const { return '"'; }

    // How the database that ansiText goes to reads it (its quotes, comments
    // and session settings), for the passes the program makes over the text
    // before prepare. May connect an alias's database, or ask the server;
    // raises when the reading cannot be known, and nothing then runs.
    virtual Dialect dialect(const QByteArray& ansiText)
    {
        Q_UNUSED(ansiText);
        return Dialect::standard();
    }
};

class Engine {
public:
    virtual ~Engine() = default;

    // Raises EDBEngineError::StartFailure on failure; a failed start leaves
    // nothing started, and start may be called again.
    virtual void start() = 0;
    // Connections are closed by their owners before this.
    virtual void shutdown() = 0;
    virtual bool started() const = 0;

    // The standard database: the one used when a query names no database.
    virtual std::unique_ptr<Connection> connectStandard() = 0;

    // Told as the engine starts a call to an SQL server (true) and as the
    // call ends (false); the wait cursor follows these, and stays while a call
    // is under way. An embedded engine never calls it.
    std::function<void(bool starts)> onServerCall;

    // Asked while the engine works, by every connection, statement and cursor
    // it makes (see WorkCheck). Set before the first connection; it outlives
    // the engine.
    WorkCheck* workCheck = &WorkCheck::never();
};

// A connection to a server database, which the server or the network may
// drop while the program holds it.
class ServerConnection : public Connection {
public:
    // False once the connection is known to be gone; the next run connects again.
    virtual bool usable() const = 0;
};

// An engine whose databases live on a server and are named by aliases.
class ServerEngine : public Engine {
public:
    // Connects the database of alias, with login when one is given (starting
    // the engine unless it has started). Raises ELoginFailure when the server
    // wants a password that was not given, or refused the one given;
    // EDBEngineError for any other failure.
    virtual std::unique_ptr<ServerConnection> connectDatabase(const QString& alias, const DatabaseLogin* login) = 0;
};
