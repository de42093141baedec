// Which database an alias in ":ALIAS:TABLE" stands for, in this order:
// 1. a libpq connection service of that name: PostgreSQL;
// 2. an ODBC data source of that name whose driver is MariaDB's or MySQL's
//    (engine/odbcini/mariadriver.h): that server,
//    reached natively through MariaDB Connector/C with the data source's
//    settings (the ODBC driver itself is not needed);
// 3. otherwise a database of that name on libpq's default server.
// A data source of another driver goes on to 3.
#pragma once

#include <QByteArray>

enum class AliasTarget { PgService, MariaDataSource, PgDatabase };

// serviceFound: libpq knows a service of that name. driverNamed, driverLibrary:
// what the ODBC data source of that name gives for its driver (empty when
// there is no such data source).
AliasTarget aliasTarget(bool serviceFound, const QByteArray& driverNamed, const QByteArray& driverLibrary);
