#include "connect.h"

#include "error.h"
#include "link.h"

#include <QElapsedTimer>
#include <mysql.h>

namespace {

const char* orNull(const QByteArray& text)
{
    return text.isEmpty() ? nullptr : text.constData();
}

void setOptions(MYSQL* connection, const MariaTarget& target)
{
    mysql_options(connection, MYSQL_OPT_NONBLOCK, nullptr);
    mysql_options(connection, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned noLocalFiles = 0;
    mysql_options(connection, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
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

}  // namespace

st_mysql* mariaConnect(const MariaTarget& target, WorkCheck& check, const QString& alias, int capMs)
{
    MYSQL* connection = mysql_init(nullptr);
    if (!connection)
        throw mariaFailure(2008, "HY000", QStringLiteral("MySQL client ran out of memory"));
    setOptions(connection, target);
    MYSQL* connected = nullptr;
    const MariaLink::Continue cont = [&](int ready) { return mysql_real_connect_cont(&connected, connection, ready); };
    QElapsedTimer clock;
    clock.start();
    MariaWait wait(connection, mysql_real_connect_start(&connected, connection, orNull(target.host), orNull(target.user),
                                                        target.hasPassword ? target.password.constData() : nullptr,
                                                        orNull(target.database), target.port,
                                                        orNull(target.socket), 0));
    while (wait.status()) {
        if (!check.keepGoing(WorkStage::Connecting, 0)) {
            mariaLetGo(connection, wait.status(), cont);
            throw mariaStoppedByDriver();
        }
        if (capMs > 0 && clock.elapsed() >= capMs) {
            mariaLetGo(connection, wait.status(), cont);
            throw mariaFailure(2013, "HY000", QStringLiteral("The server did not answer in time"));
        }
        wait.step(cont, MariaLink::kPollMs);
    }
    if (!connected) {
        const EDBEngineError failure = mariaConnectError(connection, alias);
        mysql_close(connection);
        throw failure;
    }
    return connection;
}
