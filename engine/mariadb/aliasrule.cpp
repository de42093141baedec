#include "aliasrule.h"

namespace {

bool namesMaria(const QByteArray& text)
{
    const QByteArray lower = text.toLower();
    // A library by its file name only: the folders around it say nothing.
    const QByteArray name = lower.mid(lower.lastIndexOf('/') + 1);
    return name.contains("mariadb") || name.contains("mysql") || name.startsWith("libmaodbc")
           || name.startsWith("libmyodbc");
}

}  // namespace

bool isMariaDriver(const QByteArray& driverNamed, const QByteArray& driverLibrary)
{
    return namesMaria(driverNamed) || namesMaria(driverLibrary);
}

AliasTarget aliasTarget(bool serviceFound, const QByteArray& driverNamed, const QByteArray& driverLibrary)
{
    if (serviceFound)
        return AliasTarget::PgService;
    if (isMariaDriver(driverNamed, driverLibrary))
        return AliasTarget::MariaDataSource;
    return AliasTarget::PgDatabase;
}
