#include "engine/odbc/statement.h"

#include "engine/odbc/columns.h"
#include "engine/odbc/cursor.h"
#include "engine/odbc/error.h"
#include "engine/odbc/link.h"
#include "engine/odbc/utf16.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>

namespace {

// What the call carrying the statement out hands back: the statement
// handle, the result's columns, or the driver's records of its failure.
struct Execution {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    std::vector<SQLWCHAR> text;
    bool failed = false;
    std::vector<OdbcDiagnostic> failure;
    std::vector<OdbcColumn> columns;
    QString failedCall;

    void fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* call)
    {
        failed = true;
        failure = odbcDiagnostics(handleType, handle);
        failedCall = QString::fromLatin1(call);
    }

    void allocate(SQLHDBC connection)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) {
            fail(SQL_HANDLE_DBC, connection, "SQLAllocHandle");
            statement = SQL_NULL_HSTMT;
            return;
        }
        // What the program reads: forward once, nothing changed through the
        // cursor. A driver that cannot give them says so and keeps its own.
        SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        SQLSetStmtAttr(statement, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    }

    void run()
    {
        const SQLRETURN rc = SQLExecDirectW(statement, text.data(), SQL_NTS);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            fail(SQL_HANDLE_STMT, statement, "SQLExecDirectW");
            return;
        }
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count)) && count == 0) {
            fail(SQL_HANDLE_STMT, statement, "SQLNumResultCols");
            return;
        }
        for (SQLSMALLINT i = 1; i <= count; ++i) {
            std::vector<SQLWCHAR> name(256);
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLRETURN described = SQLDescribeColW(statement, SQLUSMALLINT(i), name.data(), SQLSMALLINT(name.size()),
                                                  &nameLength, &type, &size, &digits, &nullable);
            // A name that fills the buffer may have been cut (SQLite's driver
            // cuts it and says it succeeded, giving the length it cut to):
            // asked for again in a larger one, up to what a length can say.
            while (SQL_SUCCEEDED(described) && nameLength >= SQLSMALLINT(name.size() - 1) && name.size() < 32767) {
                name.assign(std::min<std::size_t>(std::max<std::size_t>(nameLength + 2, name.size() * 4), 32767), 0);
                described = SQLDescribeColW(statement, SQLUSMALLINT(i), name.data(), SQLSMALLINT(name.size()),
                                            &nameLength, &type, &size, &digits, &nullable);
            }
            if (!SQL_SUCCEEDED(described)) {
                fail(SQL_HANDLE_STMT, statement, "SQLDescribeColW");
                return;
            }
            SQLLEN isUnsigned = SQL_FALSE;
            SQLColAttributeW(statement, SQLUSMALLINT(i), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
            SQLWCHAR typeName[128] = {};
            SQLSMALLINT typeNameBytes = 0;
            if (!SQL_SUCCEEDED(SQLColAttributeW(statement, SQLUSMALLINT(i), SQL_DESC_TYPE_NAME, typeName,
                                                SQLSMALLINT(sizeof typeName - sizeof(SQLWCHAR)), &typeNameBytes, nullptr)))
                typeName[0] = 0;
            // Through an ANSI driver the driver manager reports the name's
            // length in the driver's bytes, more than its characters: the
            // name ends at its zero.
            const qsizetype bound = std::min<qsizetype>(nameLength, qsizetype(name.size()) - 1);
            const qsizetype nameEnd = std::find(name.begin(), name.begin() + std::max<qsizetype>(bound, 0), SQLWCHAR(0))
                                      - name.begin();
            columns.push_back(odbcColumn(odbcString(name.data(), nameEnd),
                                         odbcString(typeName).toUtf8(), type, size, digits,
                                         isUnsigned == SQL_TRUE));
        }
    }
};

}  // namespace

OdbcStatement::OdbcStatement(std::shared_ptr<OdbcLink> link, QString text) : m_link(std::move(link)), m_text(std::move(text))
{
}

std::unique_ptr<Cursor> OdbcStatement::execute()
{
    if (!m_link->usable())
        throw odbcConnectionClosed();
    ServerCall call(m_link->report());
    auto execution = std::make_shared<Execution>();
    execution->text = odbcWide(m_text);
    // A stop before the statement is sent: nothing runs.
    const SQLHDBC connection = m_link->connection;
    OdbcLink::Outcome allocated = OdbcLink::Outcome::Ended;
    try {
        allocated = m_link->run([execution, connection] { execution->allocate(connection); },
                                {OnStop::LetEnd, WorkStage::Running});
    } catch (...) {
        if (execution->statement != SQL_NULL_HSTMT)
            m_link->post([statement = execution->statement] { SQLFreeHandle(SQL_HANDLE_STMT, statement); });
        throw;
    }
    if (allocated == OdbcLink::Outcome::LetGo)
        throw odbcStoppedUnanswered();
    if (execution->failed)
        throw odbcError(execution->failure, execution->failedCall);
    const SQLHSTMT statement = execution->statement;
    const auto freeStatement = [this, statement] {
        m_link->post([statement] { SQLFreeHandle(SQL_HANDLE_STMT, statement); });
    };
    if (!m_link->check().keepGoing(WorkStage::Running, 0)) {
        freeStatement();
        throw EStopped(EDBEngineError::SqlStateCode("HY008"));
    }
    OdbcLink::StopMeans means;
    means.cancel = [link = m_link.get(), statement] { link->cancelOffThread([statement] { SQLCancel(statement); }); };
    OdbcLink::Outcome outcome = OdbcLink::Outcome::Ended;
    try {
        outcome = m_link->run([execution] { execution->run(); }, {OnStop::Cancel, WorkStage::Running}, means);
    } catch (...) {
        freeStatement();   // the program's own failure there (out of memory)
        throw;
    }
    if (outcome == OdbcLink::Outcome::LetGo) {
        freeStatement();
        throw odbcStoppedUnanswered();
    }
    if (execution->failed) {
        freeStatement();
        if (odbcConnectionLost(execution->failure))
            m_link->setLost();
        if (outcome == OdbcLink::Outcome::EndedStopped || odbcCancelled(execution->failure))
            throw odbcStopped(execution->failure);
        throw odbcError(execution->failure, execution->failedCall);
    }
    if (execution->columns.empty()) {
        freeStatement();
        return nullptr;
    }
    return std::make_unique<OdbcCursor>(m_link, statement, std::move(execution->columns));
}
