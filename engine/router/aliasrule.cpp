#include "engine/router/aliasrule.h"

#include "engine/odbcini/mariadriver.h"

AliasTarget aliasTarget(const AliasFacts& facts)
{
    if (facts.serviceFound)
        return AliasTarget::PgService;
    if (odbcini::isMariaDriver(facts.driver))
        return AliasTarget::MariaDataSource;
    if (facts.dataSourceFound)
        return AliasTarget::OdbcDataSource;
    return AliasTarget::PgDatabase;
}
