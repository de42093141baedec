// Which engine an alias reaches, as a table over what is known of it: a libpq
// service, a data source of MariaDB's or MySQL's driver, one of any other
// driver, or nothing of that name.
#include "engine/router/aliasrule.h"

#include <QTest>

Q_DECLARE_METATYPE(AliasTarget)

class tst_aliasrule : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
};

void tst_aliasrule::rule_data()
{
    QTest::addColumn<bool>("serviceFound");
    QTest::addColumn<bool>("dataSourceFound");
    QTest::addColumn<QByteArray>("driverNamed");
    QTest::addColumn<QByteArray>("driverLibrary");
    QTest::addColumn<AliasTarget>("target");
    const QByteArray maodbc = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";
    const QByteArray psqlodbc = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
    QTest::newRow("service wins over MariaDB's data source")
        << true << true << QByteArray("MariaDB Unicode") << maodbc << AliasTarget::PgService;
    QTest::newRow("service wins over another data source")
        << true << true << QByteArray("PostgreSQL Unicode") << psqlodbc << AliasTarget::PgService;
    QTest::newRow("service alone") << true << false << QByteArray() << QByteArray() << AliasTarget::PgService;
    QTest::newRow("MariaDB's driver by name")
        << false << true << QByteArray("MariaDB Unicode") << QByteArray() << AliasTarget::MariaDataSource;
    QTest::newRow("MySQL's driver by name") << false << true << QByteArray("MySQL ODBC 8.0 Unicode Driver")
                                            << QByteArray() << AliasTarget::MariaDataSource;
    QTest::newRow("a driver whose library is MariaDB's")
        << false << true << QByteArray("Shop driver") << maodbc << AliasTarget::MariaDataSource;
    QTest::newRow("MySQL's library named as the driver")
        << false << true << QByteArray("/opt/lib/libmyodbc8w.so") << QByteArray("/opt/lib/libmyodbc8w.so")
        << AliasTarget::MariaDataSource;
    QTest::newRow("a folder named mysql says nothing")
        << false << true << QByteArray("/opt/mysql/psqlodbcw.so") << QByteArray("/opt/mysql/psqlodbcw.so")
        << AliasTarget::OdbcDataSource;
    QTest::newRow("SQLite's driver in a folder named mysql")
        << false << true << QByteArray("/opt/mysql/lib/libsqlite3odbc.so")
        << QByteArray("/opt/mysql/lib/libsqlite3odbc.so") << AliasTarget::OdbcDataSource;
    QTest::newRow("a data source of another driver")
        << false << true << QByteArray("PostgreSQL Unicode") << psqlodbc << AliasTarget::OdbcDataSource;
    QTest::newRow("a data source whose driver is not installed")
        << false << true << QByteArray("Not Installed") << QByteArray() << AliasTarget::OdbcDataSource;
    QTest::newRow("a data source without a driver")
        << false << true << QByteArray() << QByteArray() << AliasTarget::OdbcDataSource;
    QTest::newRow("no data source") << false << false << QByteArray() << QByteArray() << AliasTarget::PgDatabase;
}

void tst_aliasrule::rule()
{
    QFETCH(bool, serviceFound);
    QFETCH(bool, dataSourceFound);
    QFETCH(QByteArray, driverNamed);
    QFETCH(QByteArray, driverLibrary);
    QFETCH(AliasTarget, target);
    AliasFacts facts;
    facts.serviceFound = serviceFound;
    facts.dataSourceFound = dataSourceFound;
    facts.driver = {driverNamed, driverLibrary};
    QCOMPARE(aliasTarget(facts), target);
}

QTEST_GUILESS_MAIN(tst_aliasrule)
#include "tst_aliasrule.moc"
