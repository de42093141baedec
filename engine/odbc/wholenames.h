// SQLite's ODBC driver shortens each column name to what follows its last
// full stop, so that "1.23 NOT IN (SELECT 1)" is titled "23 NOT IN (SELECT 1)"
// and an alias "x.y" is titled "y", unless the connection asks for long names
// (LongNames=1), which the driver reads only as it connects, from a
// connection string. With long names it also turns on SQLite's full column
// names ("t.b" for a column b); set back, SQLite names each column as the
// standard database does: an expression as written, an alias whole, a column
// by its own name.
#pragma once

#include <sql.h>

#include <vector>

// For a connection to SQLite's driver made by name, a second connection to
// the same data source that keeps column names whole; SQL_NULL_HDBC for
// another driver, a name a connection string cannot carry whole (the driver
// splits it again at ';' or a brace), or a failure (the first connection
// then serves, with the driver's shortened names).
SQLHDBC odbcWholeNamesConnection(SQLHENV environment, SQLHDBC connected, const std::vector<SQLWCHAR>& name);
