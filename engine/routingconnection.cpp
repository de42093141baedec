#include "engine/routingconnection.h"
#include "engine/sqlstate.h"

#include "engine/sqltext/aliasrouting.h"
#include "engine/engineerror.h"
#include "core/codepage.h"

#include <QStringList>
#include <utility>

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
    return anyReadingAliases(ansiText).isEmpty();
}

namespace {

EDBEngineError readsTwoWays(const QString& alias)
{
    const QString how = alias.isEmpty()
        ? QStringLiteral("Read with its parameter markers replaced it goes to another database, or is read another "
                         "way, than read as written.")
        : QStringLiteral("Read one way it names a table of the alias \"%1\", read as that database reads it, it "
                         "does not.")
              .arg(alias);
    return EDBEngineError::Refusal(
        sqlstate::kFeatureNotSupported, QStringLiteral("The statement reads differently on different databases"),
        how + QStringLiteral(" Nothing was run. Write quotes and backslashes so that strings and names end in the "
                             "same place for every database (double a quote inside a string instead of a "
                             "backslash)."));
}

// A place of the text sent as a place of the text it was made of.
TextPlace placeThrough(const TextPlace& place, const OffsetMap& map)
{
    if (!place.known())
        return place;
    return {map.originOf(place.at).position, place.lineOnly};
}

// A statement prepared from a text whose alias names were rewritten: its
// failures name places of the text as written.
class RoutedStatement : public Statement {
public:
    RoutedStatement(std::unique_ptr<Statement> statement, OffsetMap map)
        : m_statement(std::move(statement)), m_map(std::move(map))
    {
    }

    std::unique_ptr<Cursor> execute() override
    {
        try {
            return m_statement->execute();
        } catch (EDBEngineError& failure) {
            failure.SetPlace(placeThrough(failure.Place(), m_map));
            throw;
        }
    }

private:
    std::unique_ptr<Statement> m_statement;
    OffsetMap m_map;
};

}  // namespace

RoutingConnection::Destination RoutingConnection::destination(const QByteArray& ansiText, const Told* told)
{
    const QList<QByteArray> candidates = anyReadingAliases(ansiText);
    if (candidates.isEmpty())
        return {&standard(), ansiText, standard().dialect(ansiText), {}};
    if (candidates.size() > 1) {
        QStringList names;
        for (const QByteArray& alias : candidates)
            names << u'"' + codepage::toUnicode(alias) + u'"';
        throw EDBEngineError::Refusal(sqlstate::kFeatureNotSupported, QStringLiteral("The statement names tables of more than one database"),
                        QStringLiteral("It names tables of the aliases %1; a statement runs on one database. "
                                       "Nothing was run.")
                            .arg(names.join(QStringLiteral(", "))));
    }
    const QString alias = codepage::toUnicode(candidates.front());
    Connection& connection = m_aliases.aliasConnection(alias);
    // Nothing has run there since it was asked: its answer holds.
    const Dialect dialect = told && told->connection == &connection ? told->dialect : connection.dialect(ansiText);
    const AliasRoute route = routeAliases(ansiText, connection.identifierQuote(), dialect);
    if (route.agreed && route.aliases == candidates)
        return {&connection, route.text, dialect, route.map};
    if (route.agreed && route.aliases.isEmpty() && routeAliases(ansiText, '"', Dialect::sqlite()).aliases.isEmpty())
        return {&standard(), ansiText, standard().dialect(ansiText), {}};
    throw readsTwoWays(alias);
}

Dialect RoutingConnection::dialect(const QByteArray& ansiText)
{
    const Destination to = destination(ansiText, nullptr);
    m_told = Told{to.connection, to.dialect};
    return to.dialect;
}

std::unique_ptr<Statement> RoutingConnection::prepare(const QByteArray& ansiText)
{
    const std::optional<Told> told = std::exchange(m_told, std::nullopt);
    const Destination to = destination(ansiText, told ? &*told : nullptr);
    // The text was read (its markers found) for the database dialect named:
    // it goes nowhere else, nor read another way.
    if (told && (told->connection != to.connection || !(told->dialect == to.dialect)))
        throw readsTwoWays(QString());
    try {
        std::unique_ptr<Statement> statement = to.connection->prepare(to.text);
        if (to.text == ansiText)
            return statement;
        return std::make_unique<RoutedStatement>(std::move(statement), to.map);
    } catch (EDBEngineError& failure) {
        failure.SetPlace(placeThrough(failure.Place(), to.map));
        throw;
    }
}
