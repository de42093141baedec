#include "engine/routingconnection.h"
#include "engine/sqlstate.h"

#include "engine/sqltext/aliasrouting.h"
#include "engine/engineerror.h"
#include "core/codepage.h"

#include <QStringList>

RoutingConnection::RoutingConnection(StandardConnector connectStandard, AliasConnections& aliases)
    : m_connectStandard(std::move(connectStandard)), m_aliases(aliases)
{
}

Connection& RoutingConnection::standard()
{
    if (!m_standard)
        m_standard = m_connectStandard();
    return *m_standard;
}

bool RoutingConnection::onStandard(const QByteArray& ansiText)
{
    return routeAliases(ansiText).aliases.isEmpty();
}

std::unique_ptr<Statement> RoutingConnection::prepare(const QByteArray& ansiText)
{
    const AliasRoute route = routeAliases(ansiText);
    if (route.aliases.isEmpty())
        return standard().prepare(ansiText);
    if (route.aliases.size() > 1) {
        QStringList names;
        for (const QByteArray& alias : route.aliases)
            names << u'"' + codepage::toUnicode(alias) + u'"';
        throw EDBEngineError::Refusal(sqlstate::kFeatureNotSupported, QStringLiteral("The statement names tables of more than one database"),
                        QStringLiteral("It names tables of the aliases %1; a statement runs on one database. "
                                       "Nothing was run.")
                            .arg(names.join(QStringLiteral(", "))));
    }
    Connection& connection = m_aliases.aliasConnection(codepage::toUnicode(route.aliases.front()));
    const char quote = connection.identifierQuote();
    return connection.prepare(quote == '"' ? route.text : routeAliases(ansiText, quote).text);
}
