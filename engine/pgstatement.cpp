#include "pgstatement.h"

#include "pgerror.h"
#include "pglink.h"
#include "pgfetchcursor.h"
#include "pgresults.h"
#include "pgspoolcursor.h"
#include "sqlscan.h"

namespace {

// The text without what may trail it (blanks and semicolons), to go inside
// DECLARE.
QByteArray bareStatement(const QByteArray& text)
{
    qsizetype end = text.size();
    while (end > 0 && (QByteArrayView(" \t\r\n\f;").contains(text[end - 1])))
        --end;
    return text.left(end);
}

}  // namespace

bool isQuery(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype end = stretchEnd(text, i);
        if (end > i && text[i] != '\'' && text[i] != '"' && text[i] != '$') {
            i = end;   // a comment
        } else if (QByteArrayView(" \t\r\n\f(").contains(text[i])) {
            ++i;
        } else {
            break;
        }
    }
    qsizetype word = i;
    while (word < text.size() && std::isalpha(static_cast<unsigned char>(text[word])))
        ++word;
    const QByteArray keyword = text.mid(i, word - i).toUpper();
    return keyword == "SELECT" || keyword == "VALUES" || keyword == "TABLE" || keyword == "WITH";
}

PgStatement::PgStatement(std::shared_ptr<PgLink> link, QByteArray text, std::vector<PgColumn> columns,
                         QStringList parameters, qint64 moneyScale)
    : m_link(std::move(link)), m_text(std::move(text)), m_columns(std::move(columns)),
      m_parameters(std::move(parameters)), m_moneyScale(moneyScale)
{
}

PgStatement::~PgStatement() = default;

std::unique_ptr<Cursor> PgStatement::execute()
{
    if (!m_parameters.isEmpty())
        throw pgRefusal("07002", QStringLiteral("The statement has parameters without values"),
                        QStringLiteral("Nothing was run: no value is given for %1. Write the values into the statement.")
                            .arg(m_parameters.join(QStringLiteral(", "))));
    if (m_columns.empty()) {
        runWithoutRows();
        return nullptr;
    }
    if (isQuery(m_text))
        if (std::unique_ptr<Cursor> cursor = declareCursor())
            return cursor;
    return runIntoSpool();
}

void PgStatement::runWithoutRows()
{
    ServerCall call(m_link->report());
    // By its text: the unnamed statement prepared for the description is gone
    // after any simple query (a probe, a refused DECLARE).
    m_link->command([this](PGconn* connection) {
        return PQsendQueryParams(connection, m_text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
}

// Declares a forward-only cursor over the query, in a transaction of its own
// unless the user has one open (then within a savepoint, so that a refusal
// does not spoil it). NO SCROLL, because a scrollable cursor runs the query's
// functions again for every row it goes back to; INSENSITIVE, which changes
// nothing else, because it makes the server refuse a query that locks rows
// (FOR UPDATE, FOR SHARE): such a query is read in full at once, so its locks
// end with it and block no one while the result is browsed. Null when the
// server will not hold the query in such a cursor (a locking query, a
// data-changing WITH): it is then read in full.
//
// Once the server has taken the query so, it is held instead, where the
// server takes that too, in a scrollable cursor over the same query kept on
// the server (see keptQuery), through which the last rows are reached without
// sending all the rows before them.
std::unique_ptr<Cursor> PgStatement::declareCursor()
{
    PGconn* connection = m_link->handle();
    const bool ownTransaction = PQtransactionStatus(connection) == PQTRANS_IDLE;
    const QByteArray name = m_link->nextCursorName();
    const QByteArray query = bareStatement(m_text);
    m_link->exec(ownTransaction ? "BEGIN" : "SAVEPOINT velmora_declare");
    try {
        m_link->exec("DECLARE " + name + " INSENSITIVE NO SCROLL CURSOR FOR " + query);
    } catch (const EDBEngineError& failure) {
        m_link->execQuietly(ownTransaction ? "ROLLBACK"
                                           : "ROLLBACK TO SAVEPOINT velmora_declare; RELEASE SAVEPOINT velmora_declare");
        const int code = failure.ErrorCode();
        if (code == pgSqlStateCode("0A000") || code == pgSqlStateCode("42601") || code == pgSqlStateCode("42P11"))
            return nullptr;
        throw;
    }
    if (!ownTransaction)
        m_link->exec("RELEASE SAVEPOINT velmora_declare");

    const QByteArray kept = m_link->nextCursorName();
    try {
        m_link->exec("SAVEPOINT velmora_keep; DECLARE " + kept + " INSENSITIVE SCROLL CURSOR FOR "
                     + keptQuery(query, PQserverVersion(connection)) + "; RELEASE SAVEPOINT velmora_keep; CLOSE " + name);
    } catch (const EStopped&) {
        m_link->execQuietly(ownTransaction ? QByteArray("ROLLBACK")
                                           : "ROLLBACK TO SAVEPOINT velmora_keep; RELEASE SAVEPOINT velmora_keep; CLOSE "
                                                 + name);
        throw;
    } catch (const EDBEngineError&) {
        // The forward-only cursor stays: every row is read into the spool.
        m_link->execQuietly("ROLLBACK TO SAVEPOINT velmora_keep; RELEASE SAVEPOINT velmora_keep");
        return std::make_unique<PgFetchCursor>(m_link, name, m_columns, m_moneyScale, ownTransaction);
    }
    return std::make_unique<PgFetchCursor>(m_link, kept, m_columns, m_moneyScale, ownTransaction, true);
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
