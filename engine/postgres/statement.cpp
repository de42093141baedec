#include "engine/postgres/statement.h"
#include "engine/sqlstate.h"

#include "engine/postgres/error.h"
#include "engine/postgres/link.h"
#include "engine/postgres/fetchcursor.h"
#include "engine/postgres/results.h"
#include "engine/postgres/spoolcursor.h"
#include "engine/sqltext/statementshape.h"

namespace {

// Whether the transaction holds a table locked for a locking clause (FOR
// UPDATE, FOR SHARE and their kin, anywhere in a query, also inside a view):
// the server takes that lock as it reads the query, before any row is made.
constexpr char kLockingClauseAsked[] = "SELECT EXISTS (SELECT FROM pg_catalog.pg_locks "
                                       "WHERE pid = pg_catalog.pg_backend_pid() "
                                       "AND locktype = 'relation' AND mode = 'RowShareLock')";

// Whether the server's record of the query, made a temporary view, holds
// anything that may give other rows when the query is made again: a volatile
// function, called by itself, through an operator, as an aggregate or a
// window function, anywhere in the query or in a view it reads, through views
// of views; a foreign table, whose rows come from elsewhere; a table with row
// security, whose policies the view does not hold. The record is the view's
// rule, the query's tree as the server stored it, in which every function,
// operator and table stands by its number (pg_depend leaves out the server's
// own functions). A number read wrongly out of it could only make more
// functions checked, never fewer.
constexpr char kRemakesOtherRows[] =
    "WITH RECURSIVE trees(tree) AS ("
    " SELECT CAST(r.ev_action AS pg_catalog.text) FROM pg_catalog.pg_rewrite AS r"
    " WHERE r.ev_class = CAST('pg_temp.velmora_probe' AS pg_catalog.regclass)"
    " UNION"
    " SELECT CAST(r.ev_action AS pg_catalog.text) FROM trees"
    " CROSS JOIN LATERAL pg_catalog.regexp_matches(trees.tree, ':relid ([0-9]+)', 'g') AS m(n)"
    " JOIN pg_catalog.pg_class AS c ON c.oid = CAST(m.n[1] AS pg_catalog.oid) AND c.relkind = 'v'"
    " JOIN pg_catalog.pg_rewrite AS r ON r.ev_class = c.oid AND r.ev_type = '1'), "
    "used(kind, n) AS ("
    " SELECT m.n[1], CAST(m.n[2] AS pg_catalog.oid) FROM trees"
    " CROSS JOIN LATERAL pg_catalog.regexp_matches(trees.tree,"
    " ':(relid|opno|[a-z]*funcid|[a-z]*fnoid) ([0-9]+)', 'g') AS m(n)) "
    "SELECT EXISTS (SELECT FROM used JOIN pg_catalog.pg_proc AS p ON p.oid = used.n"
    " WHERE used.kind <> 'relid' AND used.kind <> 'opno' AND p.provolatile = 'v')"
    " OR EXISTS (SELECT FROM used JOIN pg_catalog.pg_operator AS o ON o.oid = used.n"
    " JOIN pg_catalog.pg_proc AS p ON p.oid = o.oprcode WHERE used.kind = 'opno' AND p.provolatile = 'v')"
    " OR EXISTS (SELECT FROM used JOIN pg_catalog.pg_class AS c ON c.oid = used.n"
    " WHERE used.kind = 'relid' AND (c.relkind = 'f' OR c.relrowsecurity))";

// Ends the probe of remakesItsRows, undoing its view, before the declaration
// sent with it.
constexpr char kProbeEnd[] = "ROLLBACK TO SAVEPOINT velmora_probe; RELEASE SAVEPOINT velmora_probe; ";

// The server's refusals of a query in a cursor: a locking or data-changing
// query (0A000), and what a cursor's declaration cannot take (42601, 42P11).
bool cursorRefused(const EDBEngineError& failure)
{
    const int code = failure.ErrorCode();
    return code == pgSqlStateCode(sqlstate::kFeatureNotSupported) || code == pgSqlStateCode(sqlstate::kSyntaxError) || code == pgSqlStateCode(sqlstate::kInvalidCursorDefinition);
}

}  // namespace

void PgStatementText::raise(EDBEngineError& failure) const
{
    failure.SetPlace(pgPlaceIn(failure.ReportedPlace(), sent, map, given));
    throw;
}

PgStatement::PgStatement(std::shared_ptr<PgLink> link, QByteArray text, PgStatementText places,
                         std::vector<PgColumn> columns, QStringList parameters, qint64 moneyScale, Dialect dialect)
    : m_link(std::move(link)), m_prepared(std::move(places)), m_text(std::move(text)), m_dialect(dialect), m_columns(std::move(columns)),
      m_parameters(std::move(parameters)), m_moneyScale(moneyScale)
{
}

PgStatement::~PgStatement() = default;

std::unique_ptr<Cursor> PgStatement::execute()
{
    if (!m_parameters.isEmpty())
        throw pgRefusal(sqlstate::kParameterCountMismatch, QStringLiteral("The statement has parameters without values"),
                        QStringLiteral("Nothing was run: no value is given for %1. Write the values into the statement.")
                            .arg(m_parameters.join(QStringLiteral(", "))));
    if (m_columns.empty()) {
        // Only these two send the text as prepared: a place the server names
        // there is a place of the statement (a type a CREATE TABLE names is
        // looked for only now). The cursor's declaration wraps the text.
        try {
            runWithoutRows();
        } catch (EDBEngineError& failure) {
            m_prepared.raise(failure);
        }
        return nullptr;
    }
    if (isQuery(m_text, m_dialect))
        if (std::unique_ptr<Cursor> cursor = declareCursor())
            return cursor;
    try {
        return runIntoSpool();
    } catch (EDBEngineError& failure) {
        m_prepared.raise(failure);
    }
}

void PgStatement::runWithoutRows()
{
    ServerCall call(m_link->report());
    // By its text: the unnamed statement prepared for the description is gone
    // after any simple query (a probe, a refused DECLARE).
    const PgResult done = m_link->command([this](PGconn* connection) {
        return PQsendQueryParams(connection, m_text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
    // The server answers COMMIT in a transaction that an earlier failure
    // aborted with ROLLBACK, and no failure: the work is gone all the same.
    const QByteArray keyword = firstKeyword(m_text, m_dialect);
    if ((keyword == "COMMIT" || keyword == "END") && done && QByteArray(PQcmdStatus(done.get())) == "ROLLBACK")
        throw pgRefusal(sqlstate::kInFailedTransaction, QStringLiteral("The transaction was rolled back, not committed"),
                        QStringLiteral("A statement in it had failed, so the server ended it with ROLLBACK: "
                                       "nothing it did was kept."));
}

// Declares a cursor over the query, in a transaction of its own unless the
// user has one open (then within a savepoint, so that a refusal leaves the
// user's transaction as it was). The program's own commands are sent apart
// from the statement's text, which can never change what they do.
//
// The cursor is a scrollable one, through which the last rows are reached
// without sending all the rows before them: over the query itself when the
// server makes the same rows again however often it goes back over them (see
// remakesItsRows), otherwise over the query kept on the server (see
// keptQuery), which makes each row once. Where the server will not keep it
// so, or may not keep every row (a temp_file_limit, which the kept rows would
// reach), the cursor is forward-only, read into the spool to its end. NO
// SCROLL, because a scrollable cursor over the bare query runs its functions
// again for every row it goes back to (the same rows only for a query that
// remakesItsRows); INSENSITIVE, which changes nothing else, because it makes
// the server refuse a query that locks rows at its top.
//
// Null when the cursor would hold locks while the result is browsed (a
// locking clause anywhere in the query) or the server will not hold the query
// in a cursor (a data-changing WITH): it is then read in full at once, so its
// locks end with it.
std::unique_ptr<Cursor> PgStatement::declareCursor()
{
    PgCursorTransaction transaction(PQtransactionStatus(m_link->handle()) == PQTRANS_IDLE);
    const QByteArray query = bareStatement(m_text, m_dialect);
    const PgResult opened =
        m_link->exec(transaction.begin()
                     + "; SELECT pg_catalog.current_setting('temp_file_limit'), "
                       "pg_catalog.pg_size_bytes(pg_catalog.current_setting('work_mem')), pg_catalog.pg_backend_pid(), "
                       "pg_catalog.pg_is_in_recovery()",
                     PgLink::Asks::Answer);
    const qint64 workMem = QByteArray(PQgetvalue(opened.get(), 0, 1)).toLongLong();
    m_link->noteBackend(QByteArray(PQgetvalue(opened.get(), 0, 2)).toLongLong());
    if (transaction.own() && QByteArray(PQgetvalue(opened.get(), 0, 3)) == "t")
        transaction = PgCursorTransaction::held();
    const QByteArray undo = transaction.undo();
    const QByteArray name = m_link->nextCursorName();
    bool byPlace = QByteArray(PQgetvalue(opened.get(), 0, 0)) == "-1";
    bool remade = false;
    try {
        if (transaction.isHeld()) {
            // The commit makes every row and keeps it for the cursor.
            byPlace = true;
            m_link->exec("DECLARE " + name + " INSENSITIVE SCROLL CURSOR WITH HOLD FOR " + query);
        } else if (byPlace) {
            // The probe's savepoint is rolled back by the next command.
            remade = remakesItsRows(query);
            if (remade) {
                // The same rows in the same places whenever the server makes
                // them again: the cursor goes over the query itself.
                m_link->exec(kProbeEnd + ("DECLARE " + name + " INSENSITIVE SCROLL CURSOR FOR " + query));
            } else if (!declareKept(name, query, transaction, kProbeEnd)) {
                byPlace = false;
            }
        }
        if (!byPlace)
            m_link->exec("DECLARE " + name + " INSENSITIVE NO SCROLL CURSOR FOR " + query);
        const PgResult locking = m_link->exec(kLockingClauseAsked);
        if (QByteArray(PQgetvalue(locking.get(), 0, 0)) == "t") {
            m_link->exec(undo);
            return nullptr;
        }
    } catch (const EDBEngineError& failure) {
        m_link->execQuietly(undo);
        if (cursorRefused(failure))
            return nullptr;
        throw;
    }
    if (!transaction.keep().isEmpty())
        m_link->exec(transaction.keep());
    const PgFetchCursor::Rereading rereading = !byPlace ? PgFetchCursor::Rereading::None
                                               : remade ? PgFetchCursor::Rereading::Remade
                                                        : PgFetchCursor::Rereading::Kept;
    return std::make_unique<PgFetchCursor>(m_link, name, m_columns, m_moneyScale, transaction, rereading, workMem);
}

// Whether the query, made again by the server, gives the same rows in the
// same places, by the server's own record: the query is made a temporary
// view within a savepoint, the functions, operators and tables of its stored
// form are read (kRemakesOtherRows), and the savepoint is rolled back. Within the cursor's
// snapshot, a query without volatile functions is then made the same way
// from the same rows each time: the plan is the cursor's, the rows of a sort
// (ties too) are sorted once and kept, a table read again is read from the
// same block on, and a plan that cannot go back gets its rows kept by the
// server. A query the server will not take as a view is not known to.
// The savepoint is left for the next command to roll back (kProbeEnd first).
bool PgStatement::remakesItsRows(const QByteArray& query)
{
    // The view's own column names: those of the query may repeat.
    QByteArray names;
    for (size_t i = 1; i <= m_columns.size(); ++i)
        names += (i > 1 ? ", velmora_" : "velmora_") + QByteArray::number(qulonglong(i));
    try {
        m_link->exec("SAVEPOINT velmora_probe; CREATE TEMPORARY VIEW velmora_probe (" + names + ") AS " + query);
        const PgResult asked = m_link->exec(kRemakesOtherRows, PgLink::Asks::Answer);
        return QByteArray(PQgetvalue(asked.get(), 0, 0)) == "f";
    } catch (const EStopped&) {
        throw;
    } catch (const EDBEngineError&) {
        return false;   // not taken as a view: the rows are kept instead
    }
}

// Declares the scrollable cursor over the kept query. False when the server
// could not take the query so, the transaction being ready for the
// forward-only cursor; a refusal that the forward-only cursor would meet too
// (a data-changing WITH) is raised.
bool PgStatement::declareKept(const QByteArray& name, const QByteArray& query, const PgCursorTransaction& transaction,
                              const QByteArray& before)
{
    try {
        m_link->exec(before + "DECLARE " + name + " INSENSITIVE SCROLL CURSOR FOR "
                     + keptQuery(query, PQserverVersion(m_link->handle())));
        return true;
    } catch (const EStopped&) {
        throw;
    } catch (const EDBEngineError& failure) {
        if (failure.ErrorCode() == pgSqlStateCode(sqlstate::kFeatureNotSupported))
            throw;
    }
    m_link->exec(transaction.restart());
    return false;
}

// The query as a WITH query materialized on the server: the server makes each
// row once, when the cursor first passes it, and keeps it, so that the cursor
// goes back or jumps to any row without running the query's functions again.
// The limit the planner cannot foresee makes it plan the query for its first
// rows, as it plans a cursor's query, where a WITH query alone is planned for
// all its rows (a sort of every row before the first is shown, say). Before
// version 12 every WITH query was materialized, and the word did not exist.
QByteArray keptQuery(const QByteArray& query, int serverVersion)
{
    return "WITH velmora_kept AS " + QByteArray(serverVersion >= 120000 ? "MATERIALIZED " : "")
           + "(SELECT * FROM (\n" + query + "\n) AS velmora_query LIMIT (SELECT CAST(NULL AS bigint))) "
             "SELECT * FROM velmora_kept";
}

std::unique_ptr<Cursor> PgStatement::runIntoSpool()
{
    auto cursor = std::make_unique<PgSpoolCursor>(m_columns, m_moneyScale);
    cursor->readAll(*m_link, m_text);
    return cursor;
}
