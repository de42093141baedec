// Which engine an alias reaches, as the program makes its server engine: a
// libpq service first, then an ODBC data source of any driver but
// MariaDB's or MySQL's, then a database name on libpq's default server.
#include "engine/engineerror.h"
#include "engine/router/engines.h"
#include "core/codepage.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"

#include <QTest>

class tst_odbcroute : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aliasRule_data();
    void aliasRule();

private:
    std::unique_ptr<odbctest::Sources> m_sources;
};

void tst_odbcroute::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    m_sources = std::make_unique<odbctest::Sources>();
}

void tst_odbcroute::aliasRule_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("reached");   // what the alias's database says it is, or the failure's start
    // Only PostgreSQL knows current_database(); only SQLite sqlite_version().
    QTest::newRow("ODBC data source: the ODBC engine") << "velmora_odbc_sqlite" << "sqlite";
    QTest::newRow("ODBC data source, any case") << "VELMORA_ODBC_SQLITE" << "sqlite";
    QTest::newRow("libpq service before a data source of that name") << "velmora_shop" << "postgres shop";
    QTest::newRow("database name") << "depot" << "postgres depot";
    // Natively, to a port where no server listens: MariaDB Connector/C's
    // own failure (its error 2002), not an ODBC driver's.
    QTest::newRow("MariaDB's data source: the native MariaDB engine") << "velmora_odbc_maria" << "Error 2002";
}

void tst_odbcroute::aliasRule()
{
    QFETCH(QString, alias);
    QFETCH(QString, reached);
    const auto engine = makeServerEngine();
    const DatabaseLogin login = pgtest::login();
    QString got;
    try {
        const auto connection = engine->connectDatabase(alias, &login);
        for (const char* sql : {"SELECT 'postgres ' || current_database()", "SELECT 'sqlite', sqlite_version()"}) {
            try {
                const auto statement = connection->prepare(sql);
                std::vector<Row> rows;
                statement->execute()->fetch(0, 1, rows);
                got = QString::fromUtf8(rows.at(0).at(0).bytes);
                break;
            } catch (const EDBEngineError&) {
            }
        }
    } catch (const EDBEngineError& e) {
        got = e.Message();
    }
    QVERIFY2(got.contains(reached), qPrintable(got));
}

QTEST_GUILESS_MAIN(tst_odbcroute)
#include "tst_odbcroute.moc"
