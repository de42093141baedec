#include "engine.h"

#include "connect.h"
#include "connection.h"
#include "error.h"
#include "library.h"
#include "link.h"

#include "engine/odbcini/datasources.h"

#include "core/secret.h"

#include <mysql.h>

namespace {

// The first of keys that the data source gives.
QByteArray sourceValue(const QString& alias, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (QByteArray v = odbcini::value(alias, key); !v.isEmpty())
            return v;
    return {};
}

bool sourceFlag(const QString& alias, const char* key)
{
    const QByteArray v = odbcini::value(alias, key).toLower();
    return v == "1" || v == "yes" || v == "true" || v == "on";
}

}  // namespace

MariaTarget mariaTarget(const QString& alias, const DatabaseLogin* login)
{
    MariaTarget t;
    t.host = sourceValue(alias, {"Server"});
    t.port = sourceValue(alias, {"Port"}).toUInt();
    t.socket = sourceValue(alias, {"Socket"});
    t.database = sourceValue(alias, {"Database"});
    t.user = sourceValue(alias, {"User", "UID"});
    t.password = sourceValue(alias, {"Password", "PWD"});
    t.hasPassword = !t.password.isEmpty();
    t.sslKey = sourceValue(alias, {"SSLKey"});
    t.sslCert = sourceValue(alias, {"SSLCert"});
    t.sslCa = sourceValue(alias, {"SSLCA"});
    t.sslCaPath = sourceValue(alias, {"SSLCAPath"});
    t.sslCipher = sourceValue(alias, {"SSLCipher"});
    t.sslVerify = sourceFlag(alias, "SSLVerify");
    t.forceTls = sourceFlag(alias, "ForceTLS");
    t.connectTimeout = sourceValue(alias, {"ConnectTimeout", "CONN_TIMEOUT"}).toUInt();
    if (login) {
        // Copies of their own: the login's bytes are wiped in place when it
        // is dropped, and the link keeps these for the connection's life
        // (a stop connects again as the same user).
        t.user = QByteArray(login->user.constData(), login->user.size());
        t.password = QByteArray(login->password.constData(), login->password.size());
        t.hasPassword = true;
    }
    return t;
}

void MariaEngine::start()
{
    // Starting is loading the library; one that cannot be loaded leaves the
    // engine unstarted, and the next statement tries again.
    mariadblibrary::load();
    m_started = true;
}

void MariaEngine::shutdown()
{
    m_started = false;
}

std::unique_ptr<Connection> MariaEngine::connectStandard()
{
    throw mariaFailure(2005, "HY000", QStringLiteral("No MariaDB database is named"),
                       QStringLiteral("A MariaDB or MySQL database is reached through an alias."));
}

std::unique_ptr<ServerConnection> MariaEngine::connectDatabase(const QString& alias, const DatabaseLogin* login)
{
    return connectSource(alias, login);
}

std::unique_ptr<MariaConnection> MariaEngine::connectSource(const QString& alias, const DatabaseLogin* login)
{
    if (!m_started)
        start();
    MariaTarget target = mariaTarget(alias, login);
    MYSQL* connection = nullptr;
    {
        ServerCall call(&onServerCall);
        try {
            connection = mariaConnect(target, *workCheck, alias);
            mariaTakeDesktopZone(connection, *workCheck, alias);
        } catch (const EStopped&) {
            throw;
        } catch (const EDBEngineError& failure) {
            // Refused for its login (ER_ACCESS_DENIED_ERROR, or
            // ER_ACCESS_DENIED_NO_PASSWORD_ERROR): the login dialog asks,
            // unless it was the dialog's login that was refused.
            const int number = failure.ErrorCode();
            if (number == kMariaAccessDenied || number == 1698)
                throw ELoginFailure(failure, login == nullptr, QString::fromUtf8(target.user));
            throw;
        }
    }
    auto link = std::make_shared<MariaLink>(connection, target, alias, &onServerCall, *workCheck);
    secret::wipe(target.password);
    return std::make_unique<MariaConnection>(std::move(link));
}
