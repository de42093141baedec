// The throwaway MariaDB server that the test command starts beside the suite
// (scripts/mariadb-test-server.sh): role velmora, databases shop and depot,
// the ODBC data sources velmora_maria (shop) and velmora_maria_depot (depot)
// in the test odbc.ini that ODBCINI names; the role's password comes only in
// VELMORA_TEST_MARIADB_PASSWORD. The driver reaches it as the program does.
#pragma once

#include "tests/support/shownvalue.h"
#include "engine/mariadb/connection.h"
#include "engine/mariadb/engine.h"
#include "engine/engineerror.h"

#include <QString>
#include <memory>
#include <vector>

namespace mariatest {

// Empty when the server is there; otherwise why the tests cannot run.
inline QString missing()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_MARIADB_PASSWORD") || qEnvironmentVariableIsEmpty("ODBCINI"))
        return QStringLiteral("No test server: these tests need the throwaway MariaDB server that `make test` "
                              "starts. Run one by hand with `scripts/mariadb-test-server.sh <test binary>`.");
    return {};
}

inline DatabaseLogin login()
{
    DatabaseLogin l;
    l.user = "velmora";
    l.password = qgetenv("VELMORA_TEST_MARIADB_PASSWORD");
    return l;
}

}  // namespace mariatest

// The driver's connection to the data source velmora_maria (database shop)
// as the test role, and the statements prepared on it, kept until closed.
struct MariaShop {
    MariaEngine engine;
    std::unique_ptr<MariaConnection> connection;
    std::vector<std::unique_ptr<Statement>> statements;

    void connect(const QString& alias = QStringLiteral("velmora_maria"))
    {
        const DatabaseLogin login = mariatest::login();
        connection = engine.connectSource(alias, &login);
    }
    void close()
    {
        statements.clear();
        connection.reset();
    }
    // Prepares and executes sql: its cursor, or null for a statement without rows.
    std::unique_ptr<Cursor> select(const QByteArray& sql)
    {
        statements.push_back(connection->prepare(sql));
        return statements.back()->execute();
    }
    // Runs a statement without rows; its failure's text, empty on success.
    QString exec(const QByteArray& sql)
    {
        try {
            if (select(sql))
                return QStringLiteral("rows");
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        return {};
    }
};

