#include "pgservicefile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

bool fileDefines(const QString& path, const QByteArray& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[') && line.endsWith(']') && line.mid(1, line.size() - 2) == name)
            return true;
    }
    return false;
}

}  // namespace

bool pgServiceDefined(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QByteArray wanted = name.toUtf8();
    const QString userFile = qEnvironmentVariableIsSet("PGSERVICEFILE")
        ? qEnvironmentVariable("PGSERVICEFILE")
        : QDir::home().filePath(QStringLiteral(".pg_service.conf"));
    const QString systemFolder = qEnvironmentVariableIsSet("PGSYSCONFDIR")
        ? qEnvironmentVariable("PGSYSCONFDIR")
        : QStringLiteral(VELMORA_PG_SYSCONFDIR);
    return fileDefines(userFile, wanted)
        || (!systemFolder.isEmpty() && fileDefines(systemFolder + QStringLiteral("/pg_service.conf"), wanted));
}
