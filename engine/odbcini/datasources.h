// The ODBC data sources of unixODBC, the system's shared registry of named
// databases (~/.odbc.ini, /etc/odbc.ini, the files ODBCINI and ODBCSYSINI
// name) and the drivers it has installed (odbcinst.ini), read through
// unixODBC's own installer library (libodbcinst.so.2) by its own rules, never
// by a parser of the program's. The library is loaded at the first look-up;
// without it there are no data sources.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace odbcini {

// The data sources defined, user's and system's.
QStringList dataSources();

// Whether a data source of that name is defined (names compare without case,
// as unixODBC finds them).
bool isDataSource(const QString& name);

// The data source's value of key (keys in any case), trimmed; empty when the
// data source or the key is not there.
QByteArray value(const QString& source, const char* key);

// What the data source's Driver names: the driver's name as installed, or a
// library; and the library itself, from the installed drivers when Driver
// names one (empty when it names none installed).
struct Driver {
    QByteArray named;
    QByteArray library;
};
Driver driver(const QString& source);

// The installer library asked for; only before the first look-up (tests).
void setFileName(const QByteArray& fileName);

}  // namespace odbcini
