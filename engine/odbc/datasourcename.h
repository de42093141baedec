// How the program names a data source to the driver manager: by name, with
// SQLConnectW, and the login as its own arguments. No driver parses a name
// passed so again; in a connection string ("DSN={a;b}") a driver may split it
// at the semicolon once more and reach another database, or take a password
// for the user's own. The driver manager takes names of SQL_MAX_DSN_LENGTH
// characters at most, in either form; a longer one is refused up front.
#pragma once

#include <QString>

// Whether alias can be passed as a data source name (its length in UTF-16
// units, as the driver manager counts it).
bool odbcNameFits(const QString& alias);

// The refusal's detail for an alias that does not fit.
QString odbcNameTooLong();
