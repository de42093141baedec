#include "aliasrule.h"

#include "engine/odbcini/mariadriver.h"

AliasTarget aliasTarget(bool serviceFound, const QByteArray& driverNamed, const QByteArray& driverLibrary)
{
    if (serviceFound)
        return AliasTarget::PgService;
    if (odbcini::isMariaDriver({driverNamed, driverLibrary}))
        return AliasTarget::MariaDataSource;
    return AliasTarget::PgDatabase;
}
