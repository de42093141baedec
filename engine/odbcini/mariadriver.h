// Whether a data source's driver is MariaDB's or MySQL's ODBC driver
// ("MariaDB Unicode", "MySQL ODBC 8.0 Unicode Driver", libmaodbc.so,
// libmyodbc8w.so), by its name or its library's, in any case. A library is
// known by its file name only: the folders around it say nothing
// (/opt/mysql/lib/libsqlite3odbc.so is SQLite's driver).
#pragma once

#include "engine/odbcini/datasources.h"

namespace odbcini {

bool isMariaDriver(const Driver& driver);

}  // namespace odbcini
