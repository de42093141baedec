#include "engine/odbc/handles.h"

void odbcReleaseHandles(SQLHENV environment, SQLHDBC connection, bool connected)
{
    if (connected)
        SQLDisconnect(connection);
    if (connection)
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
    if (environment)
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
}
