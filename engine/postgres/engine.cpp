#include "engine/postgres/engine.h"

#include "engine/postgres/connect.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/error.h"
#include "engine/postgres/link.h"
#include "engine/postgres/pqlibrary.h"
#include "engine/threadfailure.h"

#include <libintl.h>
#include <vector>

namespace {

// Notices (such as "table does not exist, skipping") are the server's small
// talk; libpq would print them on the terminal.
void ignoreNotice(void*, const char*) {}

// Whether libpq refused the connection because no service file defines a
// service of that name. Its answer is recognised in the language libpq
// speaks, through libpq's own message catalogue: the options were never
// read (no database name), and the message is that message. Any other
// trouble with the service files is libpq's to report.
bool serviceNotFound(PGconn* connection, const QByteArray& name)
{
    if (!connection || PQstatus(connection) != CONNECTION_BAD || PQdb(connection))
        return false;
    const QByteArray message = PQerrorMessage(connection);
    const QByteArray domain = "libpq5-" + QByteArray::number(PQlibVersion() / 10000);
    // The message as libpq 15 and as later releases write it.
    for (const char* english : {"definition of service \"%s\" not found\n", "definition of service \"%s\" not found"}) {
        const QByteArray text = QByteArray(dgettext(domain.constData(), english)).trimmed().replace("%s", name);
        if (message.contains(text))
            return true;
    }
    return false;
}

// Whether the connection's settings name a client encoding: a
// client_encoding of the service or of the environment (PGCLIENTENCODING), or
// one set among the service's options. libpq resolves them as it takes the
// options, before it reaches for the server: an SSL mode it does not know
// ends the attempt there.
bool encodingAsked(std::vector<const char*> keywords, std::vector<const char*> values)
{
    keywords.insert(keywords.end() - 1, "sslmode");
    values.insert(values.end() - 1, "velmora-lookup-only");
    PGconn* probe = PQconnectStartParams(keywords.data(), values.data(), 0);
    bool asked = false;
    PQconninfoOption* options = probe ? PQconninfo(probe) : nullptr;
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        const QByteArray value = option->val ? QByteArray(option->val) : QByteArray();
        const QByteArray keyword = option->keyword;
        if ((keyword == "client_encoding" && !value.isEmpty())
            || (keyword == "options" && value.contains("client_encoding")))
            asked = true;
    }
    PQconninfoFree(options);
    PQfinish(probe);
    return asked;
}

}  // namespace

void PgEngine::start()
{
    // Starting is loading libpq; a libpq that cannot be loaded leaves the
    // engine unstarted, and the next statement tries again.
    pqlibrary::load();
    m_started = true;
}

void PgEngine::shutdown()
{
    m_started = false;
}

std::unique_ptr<Connection> PgEngine::connectStandard()
{
    return connect(QString(), nullptr);
}

std::unique_ptr<PgConnection> PgEngine::connectAlias(const QString& alias, const DatabaseLogin* login)
{
    return connect(alias, login);
}

std::unique_ptr<ServerConnection> PgEngine::connectDatabase(const QString& alias, const DatabaseLogin* login)
{
    return connect(alias, login);
}

bool PgEngine::serviceDefined(const QString& alias)
{
    if (!m_started)
        start();
    // libpq reads the service files as it takes the options, and checks the
    // options before it reaches for the server: an SSL mode it does not know
    // ends the attempt there, after the services were looked up.
    const QByteArray name = alias.toUtf8();
    const char* keywords[] = {"service", "sslmode", nullptr};
    const char* values[] = {name.constData(), "velmora-lookup-only", nullptr};
    PGconn* probe = PQconnectStartParams(keywords, values, 0);
    // No connection object at all: libpq could not get the memory for it,
    // and nothing was looked up.
    if (!probe)
        throw outOfMemoryFailure();
    const bool found = !serviceNotFound(probe, name);
    PQfinish(probe);
    return found;
}

PGconn* PgEngine::attempt(const char* nameKeyword, const QByteArray& alias, const DatabaseLogin* login)
{
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    const auto add = [&](const char* keyword, const char* value) {
        keywords.push_back(keyword);
        values.push_back(value);
    };
    if (nameKeyword)
        add(nameKeyword, alias.constData());
    add("fallback_application_name", "velmora");
    if (login) {
        add("user", login->user.constData());
        add("password", login->password.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The encoding the service or the environment asks for, UTF8 otherwise
    // (libpq's own default is the database's, which may be SQL_ASCII).
    if (!encodingAsked(keywords, values)) {
        keywords.insert(keywords.end() - 1, "client_encoding");
        values.insert(values.end() - 1, "UTF8");
    }
    ServerCall call(&onServerCall);
    return pgConnect(keywords.data(), values.data(), *workCheck, QString::fromUtf8(alias));
}

std::unique_ptr<PgConnection> PgEngine::connect(const QString& alias, const DatabaseLogin* login)
{
    if (!m_started)
        start();
    const QByteArray name = alias.toUtf8();
    PGconn* connection = attempt(alias.isEmpty() ? nullptr : "service", name, login);
    if (!alias.isEmpty() && serviceNotFound(connection, name)) {
        PQfinish(connection);
        connection = attempt("dbname", name, login);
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
    auto link = std::make_shared<PgLink>(connection, alias, &onServerCall, *workCheck);
    link->keepIsoDates();
    link->followEncoding();
    return std::make_unique<PgConnection>(std::move(link));
}
