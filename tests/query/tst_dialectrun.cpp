// Each statement read as the database it goes to reads it, through the real
// session on the throwaway servers: PostgreSQL with a role whose
// standard_conforming_strings is off (natively and through psqlODBC),
// MariaDB with its default sql_mode, NO_BACKSLASH_ESCAPES and ANSI_QUOTES,
// and SQLite's ODBC driver. Every row checks what the database holds after.
#include "engine/router/engines.h"
#include "query/query.h"
#include "query/session.h"
#include "query/silentuser.h"
#include "runfixture.h"
#include "tests/engine/mariadb/mariashop.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"
#include "tests/sqlitefile.h"

#include <QTest>

namespace {

// Gives each alias its login: the MariaDB one for "m", PostgreSQL's else.
class Logins : public SilentSessionUser {
public:
    bool askLogin(const QString& alias, DatabaseLogin& login) override
    {
        asked << alias;
        const DatabaseLogin given = alias == u"m" ? mariatest::login() : pgtest::login();
        login.user = QByteArray(given.user.constData(), given.user.size());
        login.password = QByteArray(given.password.constData(), given.password.size());
        return true;
    }

    QStringList asked;
};

const char* const kMoreThanOne = "EDBEngineError: The text holds more than one statement";

}  // namespace

class tst_dialectrun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void scsOffThroughOdbc();
    void scsOffNatively();
    void mariaDefaultMode();
    void mariaNoBackslashEscapes();
    void mariaAnsiQuotes();
    void sqliteOdbcDriver();
    void bodiesThroughOdbc();
    void dataSourceNamesAsWritten();

private:
    QString run(const QByteArray& sql) { return ::run(*m_query, {sql}); }
    QString maria(const QByteArray& sql);

    QTemporaryDir m_odbcFolder;
    QString m_sqliteFile;
    QString m_semicolonFile;   // of the data source [a;b]
    QString m_keywordFile;     // of [x;Database=other.db]
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_previousFolder;
    Logins m_logins;
    std::unique_ptr<TQuery> m_query;
};

void tst_dialectrun::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!mariatest::missing().isEmpty())
        QFAIL(qPrintable(mariatest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    // The role reads backslashes the old way on the database depot only.
    QCOMPARE(pgtest::exec("depot", "ALTER ROLE velmora IN DATABASE depot SET standard_conforming_strings = off;"
                                   "DROP FUNCTION IF EXISTS f1(); DROP TABLE IF EXISTS lk, victim;"
                                   "CREATE TABLE lk(id int); INSERT INTO lk VALUES (1), (2);"
                                   "CREATE TABLE victim(id int); INSERT INTO victim VALUES (1), (2), (3);"),
             QString());
    QCOMPARE(pgtest::value("depot", "SHOW standard_conforming_strings"), QStringLiteral("off"));

    // The MariaDB server's data sources, and the two ODBC drivers' own.
    m_sqliteFile = m_odbcFolder.filePath(QStringLiteral("odbc.sqlite"));
    QCOMPARE(sqlitefile::exec(m_sqliteFile, "CREATE TABLE t(a INTEGER); INSERT INTO t VALUES (1);"
                                            "CREATE TABLE t1(a INTEGER); CREATE TABLE victim(id INTEGER);"
                                            "INSERT INTO victim VALUES (1), (2), (3);"),
             QString());
    m_semicolonFile = m_odbcFolder.filePath(QStringLiteral("semicolon.sqlite"));
    m_keywordFile = m_odbcFolder.filePath(QStringLiteral("keyword.sqlite"));
    for (const QString& file : {m_semicolonFile, m_keywordFile})
        QCOMPARE(sqlitefile::exec(file, "CREATE TABLE t(a INTEGER)"), QString());
    QFile original(qEnvironmentVariable("ODBCINI"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QFile ini(m_odbcFolder.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(original.readAll());
    ini.write(QStringLiteral("\n[m]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nPort=%1\nDatabase=shop\nUser=velmora\n\n"
                             "[p]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%2\nDatabase=depot\n\n"
                             "[s]\nDriver=SQLite3\nDatabase=%3\n\n"
                             "[a;b]\nDriver=SQLite3\nDatabase=%4\n\n"
                             "[x;Database=other.db]\nDriver=SQLite3\nDatabase=%5\n\n"
                             "[pg;b]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%2\nDatabase=depot\n"
                             "Username=velmora\nPassword=%6\n\n"
                             "[a_data_source_name_longer_than_the;limit]\nDriver=SQLite3\nDatabase=%4\n")
                  .arg(qEnvironmentVariable("VELMORA_TEST_MARIADB_PORT"), qEnvironmentVariable("PGPORT"), m_sqliteFile,
                       m_semicolonFile, m_keywordFile, QString::fromUtf8(pgtest::password()))
                  .toUtf8());
    ini.close();
    QFile drivers(m_odbcFolder.filePath(QStringLiteral("odbcinst.ini")));
    QVERIFY(drivers.open(QIODevice::WriteOnly));
    // CommLog=0: the driver reads it only here, and Debian's file turns it on.
    drivers.write(QStringLiteral("[PostgreSQL Unicode]\nDriver=%1\nCommLog=0\nDebug=0\n\n[SQLite3]\nDriver=%2\n")
                      .arg(odbctest::psqlOdbc(), odbctest::sqliteOdbc())
                      .toUtf8());
    drivers.close();
    qputenv("ODBCSYSINI", m_odbcFolder.path().toUtf8());
    qputenv("ODBCINI", ini.fileName().toUtf8());
}

void tst_dialectrun::cleanupTestCase()
{
    QCOMPARE(pgtest::exec("depot", "ALTER ROLE velmora IN DATABASE depot RESET standard_conforming_strings;"
                                   "DROP FUNCTION IF EXISTS f1(); DROP TABLE IF EXISTS lk, victim;"),
             QString());
}

void tst_dialectrun::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_work->path());
    ReplaceDefaultSession(std::make_unique<TSession>(makeStandardEngine(), makeServerEngine(), m_logins, m_logins, m_logins));
    m_query = std::make_unique<TQuery>(nullptr);
    m_query->setObjectName(QStringLiteral("Query1"));
    m_logins.asked.clear();
    QCOMPARE(maria("DROP TABLE IF EXISTS t"), QString());
    QCOMPARE(maria("CREATE TABLE t(a INT, b TEXT)"), QString());
    QCOMPARE(maria("INSERT INTO t VALUES (1, 'one'), (2, 'two')"), QString());
}

void tst_dialectrun::cleanup()
{
    m_query.reset();
    ReplaceDefaultSession(nullptr);
    QDir::setCurrent(m_previousFolder);
    m_work.reset();
}

// Runs sql on the MariaDB database shop outside the program; its failure's
// text, "rows: ..." with the values of a result, or empty.
QString tst_dialectrun::maria(const QByteArray& sql)
{
    MariaShop shop;
    shop.connect();
    try {
        std::unique_ptr<Cursor> cursor = shop.select(sql);
        if (!cursor)
            return {};
        std::vector<Row> rows;
        cursor->fetch(0, 100, rows);
        QStringList values;
        for (const Row& row : rows)
            for (const Value& value : row)
                values << (value.isNull()                        ? QStringLiteral("NULL")
                           : value.type == Value::Type::Integer ? QString::number(value.integer)
                                                                : QString::fromUtf8(value.bytes));
        return QStringLiteral("rows: ") + values.join(u'|');
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
}

void tst_dialectrun::scsOffThroughOdbc()
{
    // The guard read 'a\'' as a doubled quote and let it through; the
    // server ended the string at \' and emptied victim.
    QVERIFY(run(R"sql(SELECT id FROM ":p:lk" WHERE 'a\'' <> 'x'; DELETE FROM victim; --')sql").startsWith(kMoreThanOne));
    QCOMPARE(pgtest::value("depot", "SELECT count(*) FROM victim"), QStringLiteral("3"));
    // Whether the alias is in a string depends on the driver's reading,
    // which the program cannot know; with the quote doubled it does not.
    QVERIFY(run(R"sql(SELECT 'it\'s :x' AS v FROM ":p:lk" WHERE id = 1)sql")
                .startsWith(QStringLiteral("EDBEngineError: The statement reads differently on different databases")));
    QCOMPARE(run(R"sql(SELECT 'it''s :x' AS v FROM ":p:lk" WHERE id = 1)sql"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("it's :x"));
}

void tst_dialectrun::scsOffNatively()
{
    QCOMPARE(run(R"sql(SELECT 'it\'s :x' AS v FROM ":velmora_depot:lk" WHERE id = 1)sql"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("it's :x"));
    QVERIFY(run(R"sql(SELECT id FROM ":velmora_depot:lk" WHERE 'a\'' <> 'x'; DELETE FROM victim; --')sql")
                .startsWith(QStringLiteral("EDBEngineError:")));
    QCOMPARE(pgtest::value("depot", "SELECT count(*) FROM victim"), QStringLiteral("3"));
}

void tst_dialectrun::mariaDefaultMode()
{
    const QString noCursor = QStringLiteral("ENoResultSet: Error creating cursor handle");
    // Used to store "it's `t` here" and "it's a:b".
    QCOMPARE(run(R"sql(INSERT INTO ":m:t" VALUES (4, 'it\'s ":m:t" here'))sql"), noCursor);
    QCOMPARE(run(R"sql(INSERT INTO ":m:t" VALUES (5, 'it\'s a::b'))sql"), noCursor);
    // Used to lose "' WHERE a=1" to a marker.
    QCOMPARE(run(R"sql(UPDATE ":m:t" SET b='it\'s :x' WHERE a=1)sql"), noCursor);
    QCOMPARE(maria("SELECT a, b FROM t ORDER BY a"),
             QStringLiteral(R"(rows: 1|it's :x|2|two|4|it's ":m:t" here|5|it's a::b)"));
    // Used to fail with "Field 'x' is of an unknown type".
    QCOMPARE(run(R"sql(SELECT count(*) FROM ":m:t" # see :x)sql"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("4"));
    // Used to run on the standard database: "unrecognized token".
    QCOMPARE(run("SELECT a AS `x\"y` FROM \":m:t\" WHERE a = 2"), QStringLiteral("open"));
    QCOMPARE(fieldNames(*m_query), QStringList{QStringLiteral("x\"y")});
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("2"));
}

void tst_dialectrun::mariaNoBackslashEscapes()
{
    const QByteArray concat = R"sql(INSERT INTO ":m:t" VALUES (7, CONCAT('a\', ':x')))sql";
    // With backslash escapes the second quote is inside the string, :x a
    // marker, and the rest no statement the server takes.
    QVERIFY(run(concat).startsWith(QStringLiteral("EDBEngineError: You have an error in your SQL syntax")));
    QCOMPARE(m_query->TextSent(), QByteArray(R"sql(INSERT INTO ":m:t" VALUES (7, CONCAT('a\', '?)sql"));
    QCOMPARE(maria("SELECT b FROM t WHERE a = 7"), QStringLiteral("rows: "));
    QCOMPARE(run("SET @v = (SELECT 1 FROM \":m:t\" LIMIT 1), SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"),
             QStringLiteral("ENoResultSet: Error creating cursor handle"));
    QCOMPARE(run(concat), QStringLiteral("ENoResultSet: Error creating cursor handle"));
    QCOMPARE(maria("SELECT b FROM t WHERE a = 7"), QStringLiteral(R"(rows: a\:x)"));
}

void tst_dialectrun::mariaAnsiQuotes()
{
    const QByteArray named = R"sql(SELECT a AS "x\", 'it\'s :y' AS s FROM ":m:t" WHERE b = 'two')sql";
    QCOMPARE(run("SET @v = (SELECT 1 FROM \":m:t\" LIMIT 1), SESSION sql_mode = 'ANSI_QUOTES'"),
             QStringLiteral("ENoResultSet: Error creating cursor handle"));
    // "x\" is a name under ANSI_QUOTES: no backslash escapes in it; in
    // '...' they stay.
    QCOMPARE(run(named), QStringLiteral("open"));
    QCOMPARE(fieldNames(*m_query), (QStringList{QStringLiteral("x\\"), QStringLiteral("s")}));
    QCOMPARE(m_query->CellText(0, 1), QStringLiteral("it's :y"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("2"));
    QCOMPARE(run(R"sql(INSERT INTO ":m:t" VALUES (8, 'it''s :x'))sql"),
             QStringLiteral("ENoResultSet: Error creating cursor handle"));
    QCOMPARE(maria("SELECT b FROM t WHERE a = 8"), QStringLiteral("rows: it's :x"));
}

void tst_dialectrun::sqliteOdbcDriver()
{
    // The driver ran the first statement and dropped the rest without a word.
    QVERIFY(run(R"sql(SELECT * FROM ":s:t" AS [q"]; DELETE FROM victim; SELECT 1 AS ["])sql").startsWith(kMoreThanOne));
    QCOMPARE(sqlitefile::integer(m_sqliteFile, "SELECT count(*) FROM victim"), 3);
    // A comment after the statement is no second statement.
    QCOMPARE(run(R"sql(SELECT a FROM ":s:t"; -- x)sql"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("1"));
}

void tst_dialectrun::bodiesThroughOdbc()
{
    // Both were refused as "more than one statement".
    QCOMPARE(run(R"sql(CREATE TRIGGER t1r1 UPDATE ON ":s:t1" BEGIN SELECT 1; END;)sql"),
             QStringLiteral("ENoResultSet: Error creating cursor handle"));
    QCOMPARE(sqlitefile::integer(m_sqliteFile, "SELECT count(*) FROM sqlite_master WHERE name = 't1r1'"), 1);
    QCOMPARE(run(R"sql(CREATE FUNCTION f1() RETURNS integer LANGUAGE sql BEGIN ATOMIC SELECT count(*) FROM ":p:lk"; END)sql"),
             QStringLiteral("ENoResultSet: Error creating cursor handle"));
    QCOMPARE(pgtest::value("depot", "SELECT f1()"), QStringLiteral("2"));
    // A body and then a statement more is refused.
    QVERIFY(run(R"sql(CREATE TRIGGER t1r2 UPDATE ON ":s:t1" BEGIN SELECT 1; END; DELETE FROM victim)sql")
                .startsWith(kMoreThanOne));
    QCOMPARE(sqlitefile::integer(m_sqliteFile, "SELECT count(*) FROM victim"), 3);
}

void tst_dialectrun::dataSourceNamesAsWritten()
{
    // Connected as "DSN={a;b}", the driver split the name again: the rows
    // went to a temporary database, or to a new file named "other.db}", and
    // [pg;b] asked for the password it holds.
    const QString noCursor = QStringLiteral("ENoResultSet: Error creating cursor handle");
    QCOMPARE(run(R"sql(INSERT INTO ":a;b:t" VALUES (42))sql"), noCursor);
    QCOMPARE(sqlitefile::integer(m_semicolonFile, "SELECT count(*) FROM t WHERE a = 42"), 1);
    QCOMPARE(run(R"sql(INSERT INTO ":x;Database=other.db:t" VALUES (43))sql"), noCursor);
    QCOMPARE(sqlitefile::integer(m_keywordFile, "SELECT count(*) FROM t WHERE a = 43"), 1);
    QVERIFY(!QFile::exists(QStringLiteral("other.db}")));
    QVERIFY(!QFile::exists(QStringLiteral("other.db")));
    QCOMPARE(run(R"sql(SELECT count(*) FROM ":pg;b:lk")sql"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("2"));
    QCOMPARE(m_logins.asked.join(u'|'), QString());
    // Beyond the driver manager's limit for a name, in any form: refused.
    QCOMPARE(run(R"sql(INSERT INTO ":a_data_source_name_longer_than_the;limit:t" VALUES (45))sql"),
             QStringLiteral("EDBEngineError: The data source name \"a_data_source_name_longer_than_the;limit\" is too "
                            "long\r\nIt is longer than 32 characters, the most that the ODBC driver manager takes for "
                            "a data source name. Nothing was run. Give the data source a shorter name in odbc.ini."));
    QCOMPARE(sqlitefile::integer(m_semicolonFile, "SELECT count(*) FROM t WHERE a = 45"), 0);
}

QTEST_MAIN(tst_dialectrun)
#include "tst_dialectrun.moc"
