#include "connect.h"

#include "error.h"
#include "wait.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <cstdlib>
#include <mysql.h>
#include <tuple>

namespace {

const char* orNull(const QByteArray& text)
{
    return text.isEmpty() ? nullptr : text.constData();
}

constexpr const char* kCharset = "utf8mb4";

void refuseLocalFiles(MYSQL* connection)
{
    const unsigned noLocalFiles = 0;
    mysql_options(connection, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
}

// The user's option files (my.cnf in the system's places and ~/.my.cnf, the
// groups [client], [client-server] and [client-mariadb]) are read by the
// library as the connect starts, as the mariadb client reads them. What the
// data source names goes to the connect as its arguments, which win over the
// files; the files' own settings win over options set here, so what the
// program relies on is set again once connected (mariaConnect).
void setOptions(MYSQL* connection, const MariaTarget& target)
{
    mysql_options(connection, MYSQL_OPT_NONBLOCK, nullptr);
    mysql_options(connection, MYSQL_READ_DEFAULT_GROUP, "client");
    mysql_options(connection, MYSQL_SET_CHARSET_NAME, kCharset);
    refuseLocalFiles(connection);
    static const QByteArray writeTimeout =
        "SET SESSION net_write_timeout = " + QByteArray::number(kMariaWriteTimeoutSeconds);
    mysql_options(connection, MYSQL_INIT_COMMAND, writeTimeout.constData());
    if (target.connectTimeout > 0)
        mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &target.connectTimeout);
    const std::pair<mysql_option, const QByteArray*> tls[] = {
        {MYSQL_OPT_SSL_KEY, &target.sslKey},       {MYSQL_OPT_SSL_CERT, &target.sslCert},
        {MYSQL_OPT_SSL_CA, &target.sslCa},         {MYSQL_OPT_SSL_CAPATH, &target.sslCaPath},
        {MYSQL_OPT_SSL_CIPHER, &target.sslCipher},
    };
    for (const auto& [option, value] : tls)
        if (!value->isEmpty())
            mysql_options(connection, option, value->constData());
    if (target.sslVerify) {
        const my_bool on = 1;
        mysql_options(connection, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    }
    if (target.forceTls) {
        const my_bool on = 1;
        mysql_options(connection, MYSQL_OPT_SSL_ENFORCE, &on);
    }
}

// The data source's TLS keys that the option files replaced, as the files
// name them; empty when none was. The files are read as the connect starts,
// over the options set before it, and a file may weaken what the data
// source asks for (ssl-verify-server-cert=0): such a connection is not used.
QStringList tlsKeysOverridden(MYSQL* connection, const MariaTarget& target)
{
    QStringList overridden;
    const std::tuple<mysql_option, const QByteArray*, const char*> texts[] = {
        {MYSQL_OPT_SSL_KEY, &target.sslKey, "ssl-key"},          {MYSQL_OPT_SSL_CERT, &target.sslCert, "ssl-cert"},
        {MYSQL_OPT_SSL_CA, &target.sslCa, "ssl-ca"},             {MYSQL_OPT_SSL_CAPATH, &target.sslCaPath, "ssl-capath"},
        {MYSQL_OPT_SSL_CIPHER, &target.sslCipher, "ssl-cipher"},
    };
    for (const auto& [option, value, name] : texts) {
        const char* held = nullptr;
        if (!value->isEmpty() && (mysql_get_optionv(connection, option, &held) != 0 || *value != held))
            overridden << QString::fromLatin1(name);
    }
    const std::tuple<mysql_option, bool, const char*> switches[] = {
        {MYSQL_OPT_SSL_VERIFY_SERVER_CERT, target.sslVerify, "ssl-verify-server-cert"},
        {MYSQL_OPT_SSL_ENFORCE, target.forceTls, "ssl-enforce"},
    };
    for (const auto& [option, wanted, name] : switches) {
        my_bool held = 0;
        if (wanted && (mysql_get_optionv(connection, option, &held) != 0 || !held))
            overridden << QString::fromLatin1(name);
    }
    return overridden;
}

// Awaits a call of the connect under way (status) as policy says; a stop or
// the deadline lets the connection's call go and raises.
void awaitConnecting(MYSQL* connection, WorkCheck& check, const StopPolicy& policy, QDeadlineTimer deadline,
                     const QString& alias, const MariaContinue& cont, int status)
{
    const MariaWaitOutcome outcome = mariaWait(connection, check, status, cont, policy, deadline);
    if (!outcome.status)
        return;
    mariaLetGo(connection, outcome.status, cont);
    if (outcome.stopAsked)
        throw mariaConnectStopped(alias);
    throw mariaFailure(2013, "HY000", QStringLiteral("The server did not answer in time"));
}

}  // namespace

st_mysql* mariaConnect(const MariaTarget& target, WorkCheck& check, const QString& alias, QDeadlineTimer deadline,
                       OnStop onStop)
{
    MYSQL* connection = mysql_init(nullptr);
    if (!connection)
        throw mariaFailure(2008, "HY000", QStringLiteral("MySQL client ran out of memory"));
    setOptions(connection, target);
    MYSQL* connected = nullptr;
    const MariaContinue cont = [&](int ready) { return mysql_real_connect_cont(&connected, connection, ready); };
    const StopPolicy policy{onStop, WorkStage::Connecting};
    awaitConnecting(connection, check, policy, deadline, alias, cont,
                    mysql_real_connect_start(&connected, connection, orNull(target.host), orNull(target.user),
                                             target.hasPassword ? target.password.constData() : nullptr,
                                             orNull(target.database), target.port, orNull(target.socket), 0));
    if (!connected) {
        const EDBEngineError failure = mariaConnectError(connection, alias);
        mysql_close(connection);
        throw failure;
    }
    // Before any other call: over TLS the next one would block otherwise.
    mariaMakeNonBlocking(connection);
    const QStringList overridden = tlsKeysOverridden(connection, target);
    if (!overridden.isEmpty()) {
        mysql_close(connection);
        throw mariaFailure(2026, "HY000",
                           QStringLiteral("The MariaDB option files set %1 against the data source's TLS settings; "
                                          "not connected")
                               .arg(overridden.join(QStringLiteral(", "))));
    }
    // The library's own demand for TLS (MYSQL_OPT_SSL_ENFORCE) lets a server
    // that offers none connect unencrypted: what was agreed is checked here.
    if (target.forceTls && !mysql_get_ssl_cipher(connection)) {
        mysql_close(connection);
        throw mariaNotEncrypted(alias);
    }
    // An option file may have named another character set or let the server
    // ask for local files.
    refuseLocalFiles(connection);
    if (qstrcmp(mysql_character_set_name(connection), kCharset) != 0) {
        int failed = 0;
        const MariaContinue charsetCont = [&](int ready) {
            return mysql_set_character_set_cont(&failed, connection, ready);
        };
        // A stop or the deadline lets the connection go (mariaLetGo).
        awaitConnecting(connection, check, policy, deadline, alias, charsetCont,
                        mysql_set_character_set_start(&failed, connection, kCharset));
        if (failed) {
            const EDBEngineError failure = mariaConnectError(connection, alias);
            mysql_close(connection);
            throw failure;
        }
    }
    return connection;
}

QByteArray mariaSessionZone(bool named)
{
    if (named) {
        const QByteArray name = QTimeZone::systemTimeZoneId();
        static const QRegularExpression zoneName(QStringLiteral("^[A-Za-z][A-Za-z0-9_+/-]*$"));
        if (!zoneName.match(QString::fromLatin1(name)).hasMatch())
            return {};
        return "SET time_zone = '" + name + "'";
    }
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const int hours = std::abs(offset) / 60, minutes = std::abs(offset) % 60;
    return QByteArray("SET time_zone = '") + (offset < 0 ? '-' : '+') + QByteArray::number(hours).rightJustified(2, '0')
           + ':' + QByteArray::number(minutes).rightJustified(2, '0') + "'";
}

void mariaTakeDesktopZone(st_mysql* connection, WorkCheck& check, const QString& alias)
{
    const StopPolicy policy{OnStop::Leave, WorkStage::Connecting};
    for (const bool named : {true, false}) {
        const QByteArray set = mariaSessionZone(named);
        if (set.isEmpty())
            continue;
        int failed = 0;
        const MariaContinue cont = [&](int ready) { return mysql_real_query_cont(&failed, connection, ready); };
        const MariaWaitOutcome outcome = mariaWait(
            connection, check, mysql_real_query_start(&failed, connection, set.constData(), set.size()), cont, policy);
        if (outcome.status) {
            mariaLetGo(connection, outcome.status, cont);
            throw mariaConnectStopped(alias);
        }
        if (!failed)
            return;
        // A name the server does not know (its zone tables not loaded): the
        // offset instead.
        if (named && int(mysql_errno(connection)) == kMariaUnknownTimeZone)
            continue;
        const EDBEngineError failure = mariaConnectError(connection, alias);
        mysql_close(connection);
        throw failure;
    }
}
