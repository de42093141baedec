// unixODBC's installer library (libodbcinst.so.2), loaded at first use: the
// data sources and drivers that the user's and the system's odbc.ini and
// odbcinst.ini define, read by unixODBC's own rules (ODBCINI, ODBCSYSINI and
// its configuration), never by a parser of the program's.
#pragma once

#include <QString>
#include <QStringList>

namespace odbcinstaller {

// Whether the installer library can be loaded; without it no alias is an
// ODBC data source.
bool available();

// The data sources defined, user's and system's.
QStringList dataSources();

// A key of a data source's section, empty when not set.
QString dataSourceValue(const QString& dataSource, const QString& key);

// A key of a driver's section in odbcinst.ini, empty when not set.
QString driverValue(const QString& driver, const QString& key);

// Whether a data source of that name is defined (names compare without case,
// as unixODBC finds them).
bool isDataSource(const QString& name);

// Whether the data source's driver is MariaDB's or MySQL's: its Driver names
// it, or names their driver library, directly or through odbcinst.ini.
bool isMariaDbDataSource(const QString& name);

// The library file asked for; only while it is not loaded (tests).
void setFileName(const QByteArray& fileName);

}  // namespace odbcinstaller
