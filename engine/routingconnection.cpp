#include "routingconnection.h"

#include "aliasrouting.h"
#include "pgerror.h"
#include "core/codepage.h"

#include <QStringList>

RoutingConnection::RoutingConnection(std::unique_ptr<Connection> standard, AliasConnections& aliases)
    : m_standard(std::move(standard)), m_aliases(aliases)
{
}

std::unique_ptr<Statement> RoutingConnection::prepare(const QByteArray& ansiText)
{
    const AliasRoute route = routeAliases(ansiText);
    if (route.aliases.isEmpty())
        return m_standard->prepare(ansiText);
    if (route.aliases.size() > 1) {
        QStringList names;
        for (const QByteArray& alias : route.aliases)
            names << u'"' + codepage::toUnicode(alias) + u'"';
        throw pgRefusal("0A000", QStringLiteral("The statement names tables of more than one database"),
                        QStringLiteral("It names tables of the aliases %1; a statement runs on one database. "
                                       "Nothing was run.")
                            .arg(names.join(QStringLiteral(", "))));
    }
    return m_aliases.aliasConnection(codepage::toUnicode(route.aliases.front())).prepare(route.text);
}
