#include "engine/odbc/error.h"

#include "engine/odbc/utf16.h"
#include "engine/sqlstate.h"

#include <sqlext.h>
#include <sqlucode.h>

std::vector<OdbcDiagnostic> odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<OdbcDiagnostic> records;
    if (!handle)
        return records;
    std::vector<SQLWCHAR> message(1024);
    for (SQLSMALLINT i = 1; i < 64; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                                      SQLSMALLINT(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(message.size())) {
            // A longer text than the buffer: asked again with room for all of it.
            message.resize(size_t(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message.data(),
                                SQLSMALLINT(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        const qsizetype shown = std::min<qsizetype>(length, qsizetype(message.size()) - 1);
        records.push_back({odbcString(state, 5), qint32(native), odbcString(message.data(), shown).trimmed()});
    }
    return records;
}

EDBEngineError odbcError(const std::vector<OdbcDiagnostic>& records, const QString& failedCall, const QString& context)
{
    if (records.empty())
        return EDBEngineError(EDBEngineError::SqlStateCode("HY000"),
                              QStringLiteral("The ODBC driver reported a failure of %1 without saying why").arg(failedCall),
                              {{QStringLiteral("SQLSTATE HY000"), context}});
    std::vector<EngineErrorEntry> stack;
    for (const OdbcDiagnostic& record : records)
        stack.push_back({QStringLiteral("SQLSTATE %1, native code %2").arg(record.sqlState).arg(record.nativeCode),
                         record.text});
    if (!context.isEmpty())
        stack.push_back({QString(), context});
    const QByteArray state = records.front().sqlState.toLatin1().leftJustified(5, '0', true);
    return EDBEngineError(EDBEngineError::SqlStateCode(state.constData()), records.front().text, std::move(stack));
}

bool odbcConnectionLost(const std::vector<OdbcDiagnostic>& records)
{
    for (const OdbcDiagnostic& record : records)
        if (record.sqlState == QLatin1String("08S01") || record.sqlState == QLatin1String("08003")
            || record.sqlState == QLatin1String("08007"))
            return true;
    return false;
}

bool odbcCancelled(const std::vector<OdbcDiagnostic>& records)
{
    for (const OdbcDiagnostic& record : records)
        if (record.sqlState == QLatin1String("HY008") || record.sqlState == QLatin1String("57014"))
            return true;
    return false;
}

EStopped odbcStopped(const std::vector<OdbcDiagnostic>& records)
{
    if (records.empty())
        return EStopped(EDBEngineError::SqlStateCode("HY008"), {{QStringLiteral("SQLSTATE HY008"), QString()}});
    const EDBEngineError failure = odbcError(records, QString());
    std::vector<EngineErrorEntry> stack = failure.Stack();
    return EStopped(failure.ErrorCode(), std::move(stack));
}

EStopped odbcStoppedUnanswered()
{
    return EStopped(EDBEngineError::SqlStateCode("HY008"),
                    {{QStringLiteral("SQLSTATE HY008"),
                      QStringLiteral("The ODBC driver did not answer the stop in time; the connection was given up, "
                                     "and the next statement connects again.")}});
}

EDBEngineError odbcConnectionClosed()
{
    return EDBEngineError(EDBEngineError::SqlStateCode(sqlstate::kConnectionDoesNotExist),
                          QStringLiteral("The connection to the data source was given up after a stop its driver did not answer"),
                          {{QStringLiteral("SQLSTATE ") + QLatin1String(sqlstate::kConnectionDoesNotExist), QString()}});
}

EDBEngineError odbcRefusal(const char* sqlState, const QString& what, const QString& detail)
{
    return EDBEngineError::Refusal(sqlState, what, detail);
}
