#include "engine/sqltext/dialect.h"

#include <QByteArray>

QList<Dialect> knownDialects()
{
    return {Dialect::sqlite(),           Dialect::postgres(true),      Dialect::postgres(false),
            Dialect::maria(true, false), Dialect::maria(false, false), Dialect::maria(true, true),
            Dialect::maria(false, true)};
}

Dialect mariaDialect(const QByteArray& sqlMode)
{
    // The server expands ANSI and the like into their parts in @@sql_mode.
    const QList<QByteArray> modes = sqlMode.toUpper().split(',');
    return Dialect::maria(!modes.contains("NO_BACKSLASH_ESCAPES"), modes.contains("ANSI_QUOTES"));
}
