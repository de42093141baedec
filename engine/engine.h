// The database engine behind the query: a small interface that an embedded
// engine (SQLite) and a server engine (PostgreSQL) both implement. Every
// failure is raised as EDBEngineError. Objects are owned by whoever asked for
// them; a cursor must not outlive its statement, nor a statement its connection.
#pragma once

#include "columninfo.h"
#include "value.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Cursor {
public:
    virtual ~Cursor() = default;

    virtual const std::vector<ColumnInfo>& columns() const = 0;

    // Up to count rows from the absolute row first (0-based), appended to rows;
    // returns how many were read (fewer at the end of the result). Reads only
    // what the request needs; nothing ahead.
    virtual int fetch(qint64 first, int count, std::vector<Row>& rows) = 0;

    // The last count rows (fewer when the result is shorter), appended to rows;
    // returns the absolute index of the first of them.
    virtual qint64 fetchLast(int count, std::vector<Row>& rows) = 0;

    // Rows taken from the engine so far (not re-reads of kept rows).
    virtual qint64 rowsReadFromEngine() const = 0;
};

class Statement {
public:
    virtual ~Statement() = default;

    // Carries the statement out. Gives a cursor over its result set, or
    // nullptr when it produced no result columns (it has then run to the end).
    virtual std::unique_ptr<Cursor> execute() = 0;
};

class Connection {
public:
    virtual ~Connection() = default;

    // Prepares one statement, read-only answer. The text is in the editor's
    // code page.
    virtual std::unique_ptr<Statement> prepare(const QByteArray& ansiText) = 0;
};

class Engine {
public:
    virtual ~Engine() = default;

    // Raises EDBEngineError with the start failure text on failure; a failed
    // start leaves nothing started.
    virtual void start() = 0;
    virtual void shutdown() = 0;
    virtual bool started() const = 0;

    // The standard database.
    virtual std::unique_ptr<Connection> connectStandard() = 0;

    // Told whenever the engine makes a call to an SQL server.
    std::function<void()> onServerCall;
};
