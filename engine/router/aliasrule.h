// Which engine an alias in ":ALIAS:TABLE" reaches, in this order:
// 1. a libpq connection service of that name: PostgreSQL;
// 2. an ODBC data source of that name whose driver is MariaDB's or MySQL's
//    (engine/odbcini/mariadriver.h): that server, reached natively through
//    MariaDB Connector/C with the data source's settings (the ODBC driver
//    itself is not needed);
// 3. an ODBC data source of that name of any other driver: through that
//    driver, by the ODBC engine;
// 4. otherwise a database of that name on libpq's default server.
// A new server engine is its branch here, and its case in serverrouter.cpp.
#pragma once

#include "engine/odbcini/datasources.h"

enum class AliasTarget { PgService, MariaDataSource, OdbcDataSource, PgDatabase };

// What is known of an alias as it is first connected.
struct AliasFacts {
    bool serviceFound = false;      // libpq knows a service of that name
    bool dataSourceFound = false;   // an ODBC data source of that name is defined
    odbcini::Driver driver;         // that data source's driver (empty when there is none)
};

AliasTarget aliasTarget(const AliasFacts& facts);
