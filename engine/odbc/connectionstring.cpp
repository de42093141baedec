#include "engine/odbc/connectionstring.h"

QString odbcAttributeValue(const QString& value)
{
    const bool plain = !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}')
                       && value.trimmed().size() == value.size();
    if (plain)
        return value;
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

QString odbcConnectionString(const QString& alias, const DatabaseLogin* login)
{
    QString text = QStringLiteral("DSN=") + odbcAttributeValue(alias);
    if (login)
        text += QStringLiteral(";UID=") + odbcAttributeValue(QString::fromUtf8(login->user)) + QStringLiteral(";PWD=")
                + odbcAttributeValue(QString::fromUtf8(login->password));
    return text;
}
