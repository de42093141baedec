#include "engine/odbc/datasourcename.h"

#include <sqlext.h>

bool odbcNameFits(const QString& alias)
{
    return alias.size() <= SQL_MAX_DSN_LENGTH;
}

QString odbcNameTooLong()
{
    return QStringLiteral("It is longer than %1 characters, the most that the ODBC driver manager takes for a data "
                          "source name. Nothing was run. Give the data source a shorter name in odbc.ini.")
        .arg(SQL_MAX_DSN_LENGTH);
}
