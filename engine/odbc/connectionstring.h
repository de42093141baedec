// The connection string the program hands to SQLDriverConnectW: the data
// source by name, and the login when the user gave one. A value that the
// grammar would read otherwise (a semicolon, a brace, blanks at its ends) is
// braced as ODBC asks ({...}, a "}" in it doubled), so no alias, user name or
// password can add a keyword of its own; other values go plain, since some
// drivers (psqlODBC for UID) take the braces of a plain value as part of it.
#pragma once

#include "engine/databaselogin.h"

#include <QString>

// value as an attribute value of a connection string.
QString odbcAttributeValue(const QString& value);

// "DSN=alias", with ";UID=user;PWD=password" when login is given.
QString odbcConnectionString(const QString& alias, const DatabaseLogin* login);
