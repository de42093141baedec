// Whether a name is a connection service of the user's service files, looked
// up where libpq looks: the file PGSERVICEFILE names or ~/.pg_service.conf,
// then pg_service.conf in PGSYSCONFDIR or in libpq's configuration folder.
// Only the section names are read; what a service holds is libpq's to read.
#pragma once

#include <QString>

bool pgServiceDefined(const QString& name);
