// One statement prepared on a PostgreSQL server. Executing it picks how its
// rows are read: a query that a cursor can hold without locking rows is read
// through a cursor, as the window needs its rows (PgFetchCursor); any other
// statement that returns rows (a locking query, INSERT ... RETURNING, SHOW,
// EXPLAIN) runs at once with its rows read into a spool; a statement without
// result columns runs and gives no cursor.
#pragma once

#include "engine/engine.h"
#include "engine/engineerror.h"
#include "engine/postgres/columns.h"
#include "engine/postgres/transaction.h"
#include "engine/sqltext/offsetmap.h"

#include <QStringList>

class PgLink;

// The text of a statement as given to the driver and as sent to the server,
// with where the bytes of the one came from in the other: what turns a place
// the server names into a place of the statement.
struct PgStatementText {
    QByteArray given;   // UTF-8
    QByteArray sent;    // UTF-8, its parameters numbered (sent in the client encoding)
    OffsetMap map;      // each byte of sent to its place in given

    // The failure with its place in the statement, when the server named one
    // in the text sent; then raised.
    [[noreturn]] void raise(EDBEngineError& failure) const;
};

class PgStatement : public Statement {
public:
    // text: as sent, in the client encoding; places: how its places lead
    // back to the statement's.
    PgStatement(std::shared_ptr<PgLink> link, QByteArray text, PgStatementText places, std::vector<PgColumn> columns,
                QStringList parameters, qint64 moneyScale, Dialect dialect);
    ~PgStatement() override;

    // Parameters without values are refused before anything runs.
    std::unique_ptr<Cursor> execute() override;

private:
    std::unique_ptr<Cursor> declareCursor();
    bool remakesItsRows(const QByteArray& query);
    bool declareKept(const QByteArray& name, const QByteArray& query, const PgCursorTransaction& transaction,
                     const QByteArray& before);
    std::unique_ptr<Cursor> runIntoSpool();
    void runWithoutRows();

    std::shared_ptr<PgLink> m_link;
    PgStatementText m_prepared;
    QByteArray m_text;   // as prepared, in the client encoding
    Dialect m_dialect;   // how the session read m_text
    std::vector<PgColumn> m_columns;
    QStringList m_parameters;
    qint64 m_moneyScale;
};

// The query text of a scrollable cursor whose rows the server keeps: query
// (a statement that isQuery, without a trailing semicolon) materialized.
QByteArray keptQuery(const QByteArray& query, int serverVersion);
