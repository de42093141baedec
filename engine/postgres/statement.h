// One statement prepared on a PostgreSQL server. Executing it picks how its
// rows are read: a query that a cursor can hold without locking rows is read
// through a cursor, as the window needs its rows (PgFetchCursor); any other
// statement that returns rows (a locking query, INSERT ... RETURNING, SHOW,
// EXPLAIN) runs at once with its rows read into a spool; a statement without
// result columns runs and gives no cursor.
#pragma once

#include "engine/engine.h"
#include "engine/postgres/columns.h"
#include "engine/postgres/transaction.h"

#include <QStringList>

class PgLink;

class PgStatement : public Statement {
public:
    PgStatement(std::shared_ptr<PgLink> link, QByteArray text, std::vector<PgColumn> columns, QStringList parameters,
                qint64 moneyScale, Dialect dialect);
    ~PgStatement() override;

    // Parameters without values are refused before anything runs.
    std::unique_ptr<Cursor> execute() override;

private:
    std::unique_ptr<Cursor> declareCursor();
    bool declareKept(const QByteArray& name, const QByteArray& query, const PgCursorTransaction& transaction);
    std::unique_ptr<Cursor> runIntoSpool();
    void runWithoutRows();

    std::shared_ptr<PgLink> m_link;
    QByteArray m_text;   // UTF-8, as prepared
    Dialect m_dialect;   // how the session read m_text
    std::vector<PgColumn> m_columns;
    QStringList m_parameters;
    qint64 m_moneyScale;
};

// The query text of a scrollable cursor whose rows the server keeps: query
// (a statement that isQuery, without a trailing semicolon) materialized.
QByteArray keptQuery(const QByteArray& query, int serverVersion);
