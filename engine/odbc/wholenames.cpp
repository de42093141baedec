#include "engine/odbc/wholenames.h"

#include "engine/odbc/handles.h"
#include "engine/odbc/utf16.h"

#include <sqlext.h>
#include <sqlucode.h>

namespace {

bool isSqliteDriver(SQLHDBC connection)
{
    SQLWCHAR buffer[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_DRIVER_NAME, buffer, sizeof buffer, &length)))
        return false;
    return odbcString(buffer).startsWith(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive);
}

bool run(SQLHDBC connection, const QString& sql)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
        return false;
    std::vector<SQLWCHAR> text = odbcWide(sql);
    const bool ran = SQL_SUCCEEDED(SQLExecDirectW(statement, text.data(), SQLINTEGER(text.size() - 1)));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return ran;
}

}  // namespace

SQLHDBC odbcWholeNamesConnection(SQLHENV environment, SQLHDBC connected, const std::vector<SQLWCHAR>& name)
{
    const QString source = odbcString(name.data());
    if (!isSqliteDriver(connected) || source.contains(u';') || source.contains(u'{') || source.contains(u'}'))
        return SQL_NULL_HDBC;
    SQLHDBC connection = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection)))
        return SQL_NULL_HDBC;
    // The data source's own settings come from odbc.ini as they do for a
    // connect by name; SQLite's driver takes no login.
    std::vector<SQLWCHAR> text = odbcWide(QStringLiteral("DSN=%1;LongNames=1").arg(source));
    const bool linked = SQL_SUCCEEDED(SQLDriverConnectW(connection, nullptr, text.data(), SQLSMALLINT(text.size() - 1),
                                                       nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (linked && run(connection, QStringLiteral("PRAGMA full_column_names = 0"))
        && run(connection, QStringLiteral("PRAGMA short_column_names = 1")))
        return connection;
    odbcReleaseHandles(SQL_NULL_HENV, connection, linked);
    return SQL_NULL_HDBC;
}
