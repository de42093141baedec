// The ODBC data sources of unixODBC, the system's shared registry of named
// databases (~/.odbc.ini, /etc/odbc.ini, the files ODBCINI and ODBCSYSINI
// name), read through unixODBC's own installer library (libodbcinst), by its
// own rules: no parser of the program's. The library is loaded at the first
// look-up; without it there are no data sources.
#pragma once

#include <QByteArray>
#include <QString>

namespace odbcsources {

// The data source's value of key (keys in any case), empty when the data
// source or the key is not there.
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

}  // namespace odbcsources
