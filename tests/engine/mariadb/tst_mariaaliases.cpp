// Which database an alias stands for: the rule (tests/engine/router/
// tst_aliasrule.cpp) on the two throwaway servers (a libpq service, a MariaDB
// data source of the test odbc.ini, a database name), and a MariaDB library
// that cannot be loaded.
#include "mariashop.h"

#include "engine/mariadb/library.h"
#include "engine/odbc/connection.h"
#include "engine/router/serverrouter.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "tests/pgtestserver.h"

#include <QTest>

class tst_mariaaliases : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!mariatest::missing().isEmpty())
            QFAIL(qPrintable(mariatest::missing()));
        if (!pgtest::missing().isEmpty())
            QFAIL(qPrintable(pgtest::missing()));
    }

    // First: no other test has loaded the library yet.
    void missingLibraryThenPutBack()
    {
        ServerRouter router(std::make_unique<PgEngine>(), std::make_unique<MariaEngine>(), std::make_unique<OdbcEngine>());
        const DatabaseLogin login = mariatest::login();
        QVERIFY(!mariadblibrary::isLoaded());
        mariadblibrary::setFileName("libmariadb-missing.so.3");
        try {
            router.connectDatabase(QStringLiteral("velmora_maria"), &login);
            QFAIL("connected without the library");
        } catch (const EDBEngineError& e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("An error occurred while attempting to initialize the database engine (error $2108)"));
        }
        QVERIFY(!mariadblibrary::isLoaded());
        mariadblibrary::setFileName("libmariadb.so.3");
        QVERIFY(router.connectDatabase(QStringLiteral("velmora_maria"), &login));
    }

    void aliasesOnTheServers_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("maria");
        QTest::addColumn<QString>("database");
        QTest::newRow("data source by driver name") << "velmora_maria" << true << "shop";
        QTest::newRow("data source by driver library") << "velmora_maria_depot" << true << "depot";
        // The test odbc.ini also has a MariaDB data source velmora_shop.
        QTest::newRow("service wins") << "velmora_shop" << false << "shop";
        QTest::newRow("database name") << "depot" << false << "depot";
    }

    void aliasesOnTheServers()
    {
        QFETCH(QString, alias);
        QFETCH(bool, maria);
        QFETCH(QString, database);
        ServerRouter router(std::make_unique<PgEngine>(), std::make_unique<MariaEngine>(), std::make_unique<OdbcEngine>());
        const DatabaseLogin login = maria ? mariatest::login() : pgtest::login();
        std::unique_ptr<ServerConnection> connection = router.connectDatabase(alias, &login);
        QCOMPARE(dynamic_cast<MariaConnection*>(connection.get()) != nullptr, maria);
        const QByteArray sql = maria ? "SELECT DATABASE()" : "SELECT current_database()";
        std::unique_ptr<Statement> statement = connection->prepare(sql);
        std::vector<Row> rows;
        statement->execute()->fetch(0, 1, rows);
        QCOMPARE(QString::fromUtf8(rows.at(0).at(0).bytes), database);
    }

    void dataSourceOfAnotherDriverThroughOdbc()
    {
        // psqlODBC's data source reaches the test server's database through
        // its own driver (libpq's environment gives the port).
        ServerRouter router(std::make_unique<PgEngine>(), std::make_unique<MariaEngine>(), std::make_unique<OdbcEngine>());
        const DatabaseLogin login = pgtest::login();
        const std::unique_ptr<ServerConnection> connection = router.connectDatabase(QStringLiteral("velmora_other"), &login);
        QVERIFY(dynamic_cast<OdbcConnection*>(connection.get()));
        std::unique_ptr<Statement> statement = connection->prepare("SELECT current_database()");
        std::vector<Row> rows;
        statement->execute()->fetch(0, 1, rows);
        QCOMPARE(QString::fromUtf8(rows.at(0).at(0).bytes), QStringLiteral("shop"));
    }

};

QTEST_GUILESS_MAIN(tst_mariaaliases)
#include "tst_mariaaliases.moc"
