// The driver manager's functions the program calls (VELMORA_LIBRARY_FUNCTION).
#include "engine/odbc/library.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

EngineLibrary* OdbcDriverManager::make()
{
    return new EngineLibrary(QByteArrayLiteral("libodbc.so.2"));
}

#define VELMORA_ODBC(name, parameters, arguments) \
    VELMORA_LIBRARY_FUNCTION(odbclibrary::table(), SQLRETURN SQL_API, name, parameters, arguments)

extern "C" {

// Handles
VELMORA_ODBC(SQLAllocHandle, (SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle),
             (HandleType, InputHandle, OutputHandle))
VELMORA_ODBC(SQLFreeHandle, (SQLSMALLINT HandleType, SQLHANDLE Handle), (HandleType, Handle))
VELMORA_ODBC(SQLSetEnvAttr, (SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength),
             (EnvironmentHandle, Attribute, Value, StringLength))

// Connections
VELMORA_ODBC(SQLDriverConnectW,
             (SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
              SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion),
             (hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion))
VELMORA_ODBC(SQLConnectW,
             (SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR* szUID, SQLSMALLINT cbUID, SQLWCHAR* szAuthStr,
              SQLSMALLINT cbAuthStr),
             (hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr))
VELMORA_ODBC(SQLDisconnect, (SQLHDBC ConnectionHandle), (ConnectionHandle))
VELMORA_ODBC(SQLGetInfoW,
             (SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax,
              SQLSMALLINT* pcbInfoValue),
             (hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue))

// Statements
VELMORA_ODBC(SQLSetStmtAttr, (SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength),
             (StatementHandle, Attribute, Value, StringLength))
VELMORA_ODBC(SQLExecDirectW, (SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr), (hstmt, szSqlStr, cbSqlStr))
VELMORA_ODBC(SQLNumResultCols, (SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount), (StatementHandle, ColumnCount))
VELMORA_ODBC(SQLMoreResults, (SQLHSTMT hstmt), (hstmt))
VELMORA_ODBC(SQLCancel, (SQLHSTMT StatementHandle), (StatementHandle))
VELMORA_ODBC(SQLFreeStmt, (SQLHSTMT StatementHandle, SQLUSMALLINT Option), (StatementHandle, Option))

// Result columns and rows
VELMORA_ODBC(SQLDescribeColW,
             (SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName, SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
              SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable),
             (hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable))
VELMORA_ODBC(SQLColAttributeW,
             (SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField, SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax,
              SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr),
             (hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr))
VELMORA_ODBC(SQLBindCol,
             (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue,
              SQLLEN BufferLength, SQLLEN* StrLen_or_Ind),
             (StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind))
VELMORA_ODBC(SQLFetch, (SQLHSTMT StatementHandle), (StatementHandle))
VELMORA_ODBC(SQLSetPos, (SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock),
             (hstmt, irow, fOption, fLock))
VELMORA_ODBC(SQLGetData,
             (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue,
              SQLLEN BufferLength, SQLLEN* StrLen_or_Ind),
             (StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind))

// Diagnostics
VELMORA_ODBC(SQLGetDiagRecW,
             (SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord, SQLWCHAR* szSqlState,
              SQLINTEGER* pfNativeError, SQLWCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg),
             (fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg))

}  // extern "C"
