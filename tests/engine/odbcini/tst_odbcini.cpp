// The data sources as unixODBC's installer library reads them, from an
// odbc.ini and odbcinst.ini of the test's own: without the library, then the
// names, values and drivers; and which drivers are MariaDB's, as a table.
#include "engine/odbcini/datasources.h"
#include "engine/odbcini/mariadriver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_odbcini : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutTheLibrary();
    void dataSources();
    void values_data();
    void values();
    void drivers_data();
    void drivers();
    void mariaDriver_data();
    void mariaDriver();

private:
    void write(const QString& name, const QByteArray& text);

    QTemporaryDir m_dir;
    QStringList m_many;   // data sources enough to fill several answers of 4,096 bytes
};

void tst_odbcini::write(const QString& name, const QByteArray& text)
{
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

void tst_odbcini::initTestCase()
{
    QVERIFY(m_dir.isValid());
    write(QStringLiteral("odbcinst.ini"), "[Shop Driver]\nDriver=/opt/lib/libshopodbc.so\n\n"
                                          "[Empty Driver]\nSetup=libnothing.so\n");
    QByteArray sources = "[ODBC]\nTrace=No\n\n"
                         "[velmora_named]\nDriver=Shop Driver\nServer =  db.example  \nPort=3306\n\n"
                         "[velmora_path]\nDriver=/opt/mysql/lib/libsqlite3odbc.so\n\n"
                         "[velmora_unknown_driver]\nDriver=Not Installed\n\n"
                         "[velmora_empty_driver]\nDriver=Empty Driver\n\n"
                         "[velmora_no_driver]\nDatabase=shop\n\n";
    for (int i = 0; i < 400; ++i) {
        m_many << QStringLiteral("velmora_many_data_source_%1").arg(i);
        sources += "[" + m_many.last().toUtf8() + "]\nDriver=Shop Driver\n\n";
    }
    write(QStringLiteral("odbc.ini"), sources);
    qputenv("ODBCSYSINI", m_dir.path().toUtf8());
    qputenv("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
}

// First: no look-up has loaded the library yet. Without it there are no data
// sources, and the library put back is loaded at the next look-up.
void tst_odbcini::withoutTheLibrary()
{
    odbcini::setFileName("libodbcinst-not-installed.so.2");
    QVERIFY(odbcini::dataSources().isEmpty());
    QVERIFY(!odbcini::isDataSource(QStringLiteral("velmora_named")));
    QVERIFY(odbcini::value(QStringLiteral("velmora_named"), "Port").isEmpty());
    QVERIFY(odbcini::driver(QStringLiteral("velmora_named")).named.isEmpty());
    odbcini::setFileName("libodbcinst.so.2");
    QVERIFY(odbcini::isDataSource(QStringLiteral("velmora_named")));
}

void tst_odbcini::dataSources()
{
    const QStringList names = odbcini::dataSources();
    // Every name, also past the first 4,096 bytes of the list; never the
    // section of unixODBC's own settings.
    for (const QString& name : m_many)
        QVERIFY2(names.contains(name), qPrintable(name));
    QVERIFY(!names.contains(QStringLiteral("ODBC")));
    QVERIFY(odbcini::isDataSource(QStringLiteral("VELMORA_Named")));
    QVERIFY(odbcini::isDataSource(m_many.last()));
    QVERIFY(!odbcini::isDataSource(QStringLiteral("velmora")));
    QVERIFY(!odbcini::isDataSource(QString()));
}

void tst_odbcini::values_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("a value") << "velmora_named" << QByteArray("Port") << QByteArray("3306");
    QTest::newRow("trimmed") << "velmora_named" << QByteArray("Server") << QByteArray("db.example");
    QTest::newRow("a key in any case") << "velmora_named" << QByteArray("port") << QByteArray("3306");
    QTest::newRow("a key not set") << "velmora_named" << QByteArray("Socket") << QByteArray();
    QTest::newRow("no such data source") << "velmora" << QByteArray("Port") << QByteArray();
    QTest::newRow("no name") << "" << QByteArray("Port") << QByteArray();
}

void tst_odbcini::values()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QCOMPARE(odbcini::value(source, key.constData()), value);
}

void tst_odbcini::drivers_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("library");
    QTest::newRow("an installed driver") << "velmora_named" << QByteArray("Shop Driver")
                                         << QByteArray("/opt/lib/libshopodbc.so");
    QTest::newRow("a library") << "velmora_path" << QByteArray("/opt/mysql/lib/libsqlite3odbc.so")
                               << QByteArray("/opt/mysql/lib/libsqlite3odbc.so");
    QTest::newRow("a driver not installed") << "velmora_unknown_driver" << QByteArray("Not Installed") << QByteArray();
    QTest::newRow("a driver without a library") << "velmora_empty_driver" << QByteArray("Empty Driver") << QByteArray();
    QTest::newRow("no driver") << "velmora_no_driver" << QByteArray() << QByteArray();
    QTest::newRow("no such data source") << "velmora" << QByteArray() << QByteArray();
}

void tst_odbcini::drivers()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, library);
    const odbcini::Driver driver = odbcini::driver(source);
    QCOMPARE(driver.named, named);
    QCOMPARE(driver.library, library);
}

void tst_odbcini::mariaDriver_data()
{
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<bool>("maria");
    const QByteArray maodbc = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";
    QTest::newRow("MariaDB's driver by name") << QByteArray("MariaDB Unicode") << QByteArray() << true;
    QTest::newRow("MySQL's driver by name") << QByteArray("MySQL ODBC 8.0 Unicode Driver") << QByteArray() << true;
    QTest::newRow("a name in any case") << QByteArray("MARIADB") << QByteArray() << true;
    QTest::newRow("a driver whose library is MariaDB's") << QByteArray("Shop driver") << maodbc << true;
    QTest::newRow("MySQL's library named as the driver") << QByteArray("/opt/lib/libmyodbc8w.so")
                                                         << QByteArray("/opt/lib/libmyodbc8w.so") << true;
    QTest::newRow("MariaDB's library in any case") << QByteArray("/opt/lib/LibMaOdbc.so")
                                                   << QByteArray("/opt/lib/LibMaOdbc.so") << true;
    // The folders around a library say nothing of the driver in it.
    QTest::newRow("SQLite's driver in a folder named mysql")
        << QByteArray("/opt/mysql/lib/libsqlite3odbc.so") << QByteArray("/opt/mysql/lib/libsqlite3odbc.so") << false;
    QTest::newRow("psqlODBC in a folder named mariadb")
        << QByteArray("Shop driver") << QByteArray("/opt/mariadb/psqlodbcw.so") << false;
    QTest::newRow("another driver") << QByteArray("PostgreSQL Unicode") << QByteArray("psqlodbcw.so") << false;
    QTest::newRow("no driver") << QByteArray() << QByteArray() << false;
}

void tst_odbcini::mariaDriver()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, library);
    QFETCH(bool, maria);
    QCOMPARE(odbcini::isMariaDriver({named, library}), maria);
}

QTEST_GUILESS_MAIN(tst_odbcini)
#include "tst_odbcini.moc"
