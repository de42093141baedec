#include "engine/router/serverrouter.h"

#include "engine/router/aliasrule.h"

#include "engine/engineerror.h"
#include "engine/postgres/engine.h"

ServerRouter::ServerRouter(std::unique_ptr<PgEngine> pg, std::unique_ptr<MariaEngine> maria,
                           std::unique_ptr<OdbcEngine> odbc)
    : m_pg(std::move(pg)), m_maria(std::move(maria)), m_odbc(std::move(odbc))
{
    // The reports go to whatever this engine's onServerCall is at the time
    // of the call, also when it is set after a connection was made.
    const auto report = [this](bool starts) {
        if (onServerCall)
            onServerCall(starts);
    };
    m_pg->onServerCall = report;
    m_maria->onServerCall = report;
    m_odbc->onServerCall = report;
}

ServerRouter::~ServerRouter() = default;

// Nothing to load yet: which library an alias needs is known once it is named.
void ServerRouter::start()
{
    m_started = true;
}

void ServerRouter::shutdown()
{
    if (m_pg->started())
        m_pg->shutdown();
    if (m_maria->started())
        m_maria->shutdown();
    if (m_odbc->started())
        m_odbc->shutdown();
    m_started = false;
}

// The session sets its check on this engine; the two beneath work with the
// same.
void ServerRouter::share()
{
    m_pg->workCheck = workCheck;
    m_maria->workCheck = workCheck;
    m_odbc->workCheck = workCheck;
}

std::unique_ptr<Connection> ServerRouter::connectStandard()
{
    share();
    return m_pg->connectStandard();
}

// An alias that names neither a service nor a data source is a database on
// libpq's default server; when that fails, a mistyped alias would read as a
// database the server does not know or a password it wants, so the failure
// says first what was looked up. A stop and a missing library say their own.
std::unique_ptr<ServerConnection> ServerRouter::connectDefaultServerDatabase(const QString& alias,
                                                                             const DatabaseLogin* login)
{
    const auto explained = [&alias](const EDBEngineError& failure) {
        const QString lookedUp = QStringLiteral("No libpq service and no ODBC data source is named \"%1\"; the "
                                                "default PostgreSQL server, asked for a database of that name, "
                                                "answered:")
                                     .arg(alias);
        return EDBEngineError(failure.ErrorCode(), lookedUp, {{failure.Message(), QString()}});
    };
    try {
        return m_pg->connectDatabase(alias, login);
    } catch (const EStopped&) {
        throw;
    } catch (const ELoginFailure& failure) {
        throw ELoginFailure(explained(failure), failure.PasswordNeeded(), failure.User());
    } catch (const EDBEngineError& failure) {
        if (failure.ErrorCode() == kEngineLibraryMissing)
            throw;
        throw explained(failure);
    }
}

std::unique_ptr<ServerConnection> ServerRouter::connectDatabase(const QString& alias, const DatabaseLogin* login)
{
    share();
    AliasFacts facts;
    try {
        facts.serviceFound = m_pg->serviceDefined(alias);
    } catch (const EDBEngineError& failure) {
        // Without libpq there are no services; a PostgreSQL alias fails
        // below with libpq's own start failure. Any other failure of the
        // lookup (memory that ran out) is the statement's: the alias was
        // not looked up, and is not said to be unknown.
        if (failure.ErrorCode() != kEngineLibraryMissing)
            throw;
    }
    if (!facts.serviceFound) {
        facts.dataSourceFound = odbcini::isDataSource(alias);
        facts.driver = odbcini::driver(alias);
    }
    switch (aliasTarget(facts)) {
    case AliasTarget::MariaDataSource:
        return m_maria->connectDatabase(alias, login);
    case AliasTarget::OdbcDataSource:
        return m_odbc->connectDatabase(alias, login);
    case AliasTarget::PgDatabase:
        return connectDefaultServerDatabase(alias, login);
    case AliasTarget::PgService:
        break;
    }
    return m_pg->connectDatabase(alias, login);
}
