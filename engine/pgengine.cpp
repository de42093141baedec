#include "pgengine.h"

#include "pgconnection.h"
#include "pgerror.h"
#include "pglink.h"
#include "pgservicefile.h"

#include <vector>

namespace {

// Notices (such as "table does not exist, skipping") are the server's small
// talk; libpq would print them on the terminal.
void ignoreNotice(void*, const char*) {}

}  // namespace

void PgEngine::start()
{
    m_started = true;
}

void PgEngine::shutdown()
{
    m_started = false;
}

std::unique_ptr<Connection> PgEngine::connectStandard()
{
    return connect(QString(), false, nullptr);
}

std::unique_ptr<PgConnection> PgEngine::connectAlias(const QString& alias, const DatabaseLogin* login)
{
    return connect(alias, pgServiceDefined(alias), login);
}

std::unique_ptr<PgConnection> PgEngine::connect(const QString& alias, bool service, const DatabaseLogin* login)
{
    if (!m_started)
        start();
    const QByteArray name = alias.toUtf8();
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    const auto add = [&](const char* keyword, const char* value) {
        keywords.push_back(keyword);
        values.push_back(value);
    };
    if (!alias.isEmpty())
        add(service ? "service" : "dbname", name.constData());
    // The driver reads every text as UTF-8, whatever the environment says.
    add("client_encoding", "UTF8");
    add("fallback_application_name", "velmora");
    if (login) {
        add("user", login->user.constData());
        add("password", login->password.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    PGconn* connection = nullptr;
    {
        ServerCall call(&onServerCall);
        // expand_dbname 0: the alias is a name, never read as connection parameters.
        connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    }
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        const EDBEngineError failure = pgConnectError(connection, alias);
        const bool needed = connection && PQconnectionNeedsPassword(connection);
        const bool refused = connection && login && PQconnectionUsedPassword(connection);
        const QString user = QString::fromUtf8(connection ? PQuser(connection) : nullptr);
        PQfinish(connection);
        if (needed || refused)
            throw ELoginFailure(failure, needed, user);
        throw failure;
    }
    PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
    auto link = std::make_shared<PgLink>(connection, alias, &onServerCall);
    // Dates and times in ISO form, as the fields read them.
    link->exec("SET DateStyle TO ISO");
    return std::make_unique<PgConnection>(std::move(link));
}
