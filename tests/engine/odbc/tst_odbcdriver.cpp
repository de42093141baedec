// The ODBC engine through real drivers: psqlODBC on the throwaway PostgreSQL
// server and SQLite's ODBC driver on a file, each through a data source of
// the test's own odbc.ini. The driver manager loaded at first use, logins,
// column kinds and values, the drivers' failures, rows read as asked and
// each once, and memory flat while a streaming driver's rows pass.
#include "tests/support/shownvalue.h"
#include "engine/engineerror.h"
#include "engine/odbc/connection.h"
#include "engine/odbc/cursor.h"
#include "engine/odbc/engine.h"
#include "engine/odbc/library.h"
#include "core/codepage.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"
#include "tests/processmemory.h"

#include <QTest>

Q_DECLARE_METATYPE(FieldKind)

namespace {

const QString kShop = QStringLiteral("velmora_odbc_shop");
const QString kSqlite = QStringLiteral("velmora_odbc_sqlite");

}  // namespace

class tst_odbcdriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void driverManagerMissing();
    void login_data();
    void login();
    void kinds_data();
    void kinds();
    void columnTitles_data();
    void columnTitles();
    void longValuesInPieces_data();
    void longValuesInPieces();
    void unsizedTextAroundItsBoundArray();
    void failures_data();
    void failures();
    void statementWithoutColumnsRuns();
    void rowsReadAsAskedEachOnce_data();
    void rowsReadAsAskedEachOnce();
    void memoryFlatWhileStreaming();

private:
    OdbcConnection& connect(const QString& source);
    std::unique_ptr<Cursor> select(const QString& source, const QByteArray& sql);

    std::unique_ptr<odbctest::Sources> m_sources;
    OdbcEngine m_engine;
    std::unique_ptr<OdbcConnection> m_shop;
    std::unique_ptr<OdbcConnection> m_sqlite;
    std::vector<std::unique_ptr<Statement>> m_statements;
};

void tst_odbcdriver::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    m_sources = std::make_unique<odbctest::Sources>();
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS odbc_rows;"
                                  "CREATE TABLE odbc_rows AS SELECT n, 'row ' || n AS label, repeat('x', 200) AS filler "
                                  "FROM generate_series(1, 200000) AS n"),
             QString());
}

void tst_odbcdriver::cleanup()
{
    m_statements.clear();
}

OdbcConnection& tst_odbcdriver::connect(const QString& source)
{
    std::unique_ptr<OdbcConnection>& connection = source == kShop ? m_shop : m_sqlite;
    if (!connection) {
        const DatabaseLogin login = pgtest::login();
        connection = m_engine.connectSource(source, source == kShop ? &login : nullptr);
    }
    return *connection;
}

std::unique_ptr<Cursor> tst_odbcdriver::select(const QString& source, const QByteArray& sql)
{
    // The editor's text is in the code page (characters beyond it are
    // made by the statements).
    m_statements.push_back(connect(source).prepare(codepage::fromUnicode(QString::fromUtf8(sql))));
    return m_statements.back()->execute();
}

void tst_odbcdriver::driverManagerMissing()
{
    // First: nothing has loaded the driver manager yet.
    QVERIFY(!odbclibrary::isLoaded());
    odbclibrary::setFileName("libodbc-not-installed.so.2");
    OdbcEngine engine;
    try {
        engine.connectDatabase(kShop, nullptr);
        QFAIL("connected without a driver manager");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.ErrorCode(), kEngineLibraryMissing);
        QCOMPARE(e.Message(), QStringLiteral("An error occurred while attempting to initialize the database engine (error $2108)"));
    }
    QVERIFY(!engine.started());
    // Put back, the next use loads it.
    odbclibrary::setFileName("libodbc.so.2");
    engine.start();
    QVERIFY(odbclibrary::isLoaded());
}

void tst_odbcdriver::login_data()
{
    QTest::addColumn<QByteArray>("user");      // none: no login given
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("none given: asked for") << QByteArray() << QByteArray() << "needed: no password supplied";
    QTest::newRow("wrong password: refused") << QByteArray("velmora") << QByteArray("wrong") << "refused: password authentication failed";
    QTest::newRow("braced password: refused as a whole")
        << QByteArray("velmora") << QByteArray("a;UID=postgres;}x") << "refused: password authentication failed for user \"velmora\"";
    QTest::newRow("right password") << QByteArray("velmora") << pgtest::password() << "connected";
}

void tst_odbcdriver::login()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QString, outcome);
    DatabaseLogin login;
    login.user = user;
    login.password = password;
    QString got;
    try {
        const auto connection = m_engine.connectSource(kShop, user.isNull() ? nullptr : &login);
        got = connection->usable() ? QStringLiteral("connected") : QStringLiteral("unusable");
    } catch (const ELoginFailure& e) {
        got = (e.PasswordNeeded() ? QStringLiteral("needed: ") : QStringLiteral("refused: ")) + e.Message();
        QVERIFY2(e.Message().contains(QStringLiteral("SQLSTATE 08001, native code")), qPrintable(e.Message()));
        QVERIFY(e.Message().contains(QStringLiteral("The data source \"velmora_odbc_shop\" cannot be connected.")));
    } catch (const EDBEngineError& e) {
        got = QStringLiteral("failed: ") + e.Message();
    }
    const QString head = outcome.section(u':', 0, 0);
    QVERIFY2(got.startsWith(head) && got.contains(outcome.section(u':', 1).trimmed()), qPrintable(got));
}

void tst_odbcdriver::kinds_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("size");        // size, or precision for decimals
    QTest::addColumn<QString>("value");
    const QString pg = kShop, lite = kSqlite;
    QTest::newRow("pg int2") << pg << QByteArray("SELECT CAST(-7 AS int2)") << FieldKind::Smallint << 0 << "int -7";
    QTest::newRow("pg int4") << pg << QByteArray("SELECT 2147483647") << FieldKind::Integer << 0 << "int 2147483647";
    QTest::newRow("pg int8") << pg << QByteArray("SELECT CAST(-9223372036854775807 AS int8)") << FieldKind::Largeint << 0
                             << "int -9223372036854775807";
    QTest::newRow("pg float8") << pg << QByteArray("SELECT CAST(0.1 AS float8)") << FieldKind::Float << 0 << "real 0.10000000000000001";
    QTest::newRow("pg numeric exact") << pg << QByteArray("SELECT CAST(12345678901234567.25 AS numeric(20,2))")
                                      << FieldKind::BCD << 20 << "text 12345678901234567.25";
    QTest::newRow("pg numeric, 60 digits") << pg << QByteArray("SELECT CAST(repeat('9', 60) AS numeric)")
                                           << FieldKind::BCD << 60 << "text " + QString(60, u'9');
    QTest::newRow("pg bool") << pg << QByteArray("SELECT true") << FieldKind::Boolean << 0 << "int 1";
    QTest::newRow("pg varchar") << pg << QByteArray("SELECT CAST('Привет € ' || chr(26085) || chr(128512) AS varchar(12))")
                                << FieldKind::String << 12 << "text Привет € 日😀";
    QTest::newRow("pg text") << pg << QByteArray("SELECT CAST('abc' AS text)") << FieldKind::String << 0 << "text abc";
    QTest::newRow("pg date") << pg << QByteArray("SELECT DATE '2024-02-29'") << FieldKind::Date << 0 << "text 2024-02-29";
    QTest::newRow("pg time") << pg << QByteArray("SELECT TIME '23:59:58'") << FieldKind::Time << 0 << "text 23:59:58";
    // A time structure has no fraction: the driver's text keeps it.
    QTest::newRow("pg time with a fraction") << pg << QByteArray("SELECT TIME '23:59:59.5'") << FieldKind::Time << 0
                                             << "text 23:59:59.5";
    QTest::newRow("pg time, microseconds") << pg << QByteArray("SELECT TIME '00:00:00.000001'") << FieldKind::Time << 0
                                           << "text 00:00:00.000001";
    QTest::newRow("pg timestamp") << pg << QByteArray("SELECT TIMESTAMP '2024-01-02 03:04:05.125'") << FieldKind::SQLTimeStamp
                                  << 0 << "text 2024-01-02 03:04:05.125";
    QTest::newRow("pg timestamp, microseconds") << pg << QByteArray("SELECT TIMESTAMP '2024-12-31 23:59:59.000001'")
                                                << FieldKind::SQLTimeStamp << 0 << "text 2024-12-31 23:59:59.000001";
    QTest::newRow("pg timestamp, a whole second") << pg << QByteArray("SELECT TIMESTAMP '0044-03-15 00:00:00'")
                                                  << FieldKind::SQLTimeStamp << 0 << "text 0044-03-15 00:00:00";
    QTest::newRow("pg date, an early year") << pg << QByteArray("SELECT DATE '0044-03-15'") << FieldKind::Date << 0
                                            << "text 0044-03-15";
    QTest::newRow("pg bytea") << pg << QByteArray("SELECT CAST('\\x00ff10' AS bytea)") << FieldKind::Blob << 0 << "blob 00ff10";
    QTest::newRow("pg null") << pg << QByteArray("SELECT CAST(NULL AS int4)") << FieldKind::Integer << 0 << "null";
    QTest::newRow("sqlite integer") << lite << QByteArray("SELECT i FROM kinds") << FieldKind::Integer << 0 << "int 42";
    QTest::newRow("sqlite bigint") << lite << QByteArray("SELECT b FROM kinds") << FieldKind::Largeint << 0
                                   << "int 9007199254740993";
    QTest::newRow("sqlite double") << lite << QByteArray("SELECT d FROM kinds") << FieldKind::Float << 0 << "real 2.5";
    QTest::newRow("sqlite varchar") << lite << QByteArray("SELECT v FROM kinds") << FieldKind::String << 10 << "text ж€𝄞";
    QTest::newRow("sqlite text") << lite << QByteArray("SELECT t FROM kinds") << FieldKind::String << 0 << "text long text";
    QTest::newRow("sqlite date") << lite << QByteArray("SELECT dt FROM kinds") << FieldKind::Date << 0 << "text 2024-01-02";
    QTest::newRow("sqlite time with a fraction") << lite << QByteArray("SELECT tm FROM kinds") << FieldKind::Time << 0
                                                 << "text 12:34:56.75";
    QTest::newRow("sqlite timestamp") << lite << QByteArray("SELECT ts FROM kinds") << FieldKind::SQLTimeStamp << 0
                                      << "text 2024-01-02 03:04:05";
    QTest::newRow("sqlite blob") << lite << QByteArray("SELECT bl FROM kinds") << FieldKind::Bytes << 255 << "blob 0102ff";
    QTest::newRow("sqlite null") << lite << QByteArray("SELECT n FROM kinds") << FieldKind::Integer << 0 << "null";
    // A column without a declared type (an expression, an aggregate) the
    // driver describes as characters, and gives its value as text: shown so,
    // as the driver holds it.
    QTest::newRow("sqlite count") << lite << QByteArray("SELECT count(*) FROM kinds") << FieldKind::String << 255 << "text 1";
    QTest::newRow("sqlite integer expression") << lite << QByteArray("SELECT i * i FROM kinds") << FieldKind::String << 255
                                               << "text 1764";
}

void tst_odbcdriver::kinds()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, sql);
    QFETCH(FieldKind, kind);
    QFETCH(int, size);
    QFETCH(QString, value);
    if (source == kSqlite && !m_sqlite) {
        select(kSqlite, "CREATE TABLE kinds(i INTEGER, b BIGINT, d DOUBLE, v VARCHAR(10), t TEXT, dt DATE, "
                        "ts TIMESTAMP, bl BLOB, n INTEGER, tm TIME)");
        select(kSqlite, "INSERT INTO kinds VALUES (42, 9007199254740993, 2.5, 'ж€' || char(119070), 'long text', '2024-01-02', "
                        "'2024-01-02 03:04:05', x'0102ff', NULL, '12:34:56.75')");
    }
    const auto cursor = select(source, sql);
    QVERIFY(cursor);
    QCOMPARE(cursor->columns().size(), size_t(1));
    const ColumnInfo& column = cursor->columns().front();
    QCOMPARE(column.kind, kind);
    QCOMPARE(kind == FieldKind::BCD ? column.precision : column.size, size);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 2, rows), 1);
    QCOMPARE(shown(rows.at(0).at(0)), value);
}

void tst_odbcdriver::columnTitles_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QStringList>("titles");
    // SQLite's names, as the standard database shows them: an expression as
    // written, an alias whole, a column by its own name.
    QTest::newRow("sqlite expression with a full stop")
        << kSqlite << QByteArray("SELECT 1.23 NOT IN (SELECT 1)") << QStringList{"1.23 NOT IN (SELECT 1)"};
    QTest::newRow("sqlite alias and text with a full stop")
        << kSqlite << QByteArray("SELECT a AS \"x.y\", 'a.b', 1 AS \"ж.€\" FROM titled")
        << QStringList{"x.y", "'a.b'", "ж.€"};
    QTest::newRow("sqlite columns named by the table or not")
        << kSqlite << QByteArray("SELECT titled.a, b, * FROM titled") << QStringList{"a", "b", "a", "b"};
    const QString longAlias = QString(300, u'n');
    QTest::newRow("sqlite alias longer than 255")
        << kSqlite << QByteArray("SELECT 1 AS ") + longAlias.toUtf8() << QStringList{longAlias};
    QTest::newRow("pg alias longer than 255, as the server cuts it")
        << kShop << QByteArray("SELECT 1 AS ") + longAlias.toUtf8() << QStringList{longAlias.left(63)};
    QTest::newRow("pg alias with a full stop")
        << kShop << QByteArray("SELECT 1.5 AS \"x.y\", 2 AS \"a b\"") << QStringList{"x.y", "a b"};
}

void tst_odbcdriver::columnTitles()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, sql);
    QFETCH(QStringList, titles);
    if (source == kSqlite)
        select(kSqlite, "CREATE TABLE IF NOT EXISTS titled(a INTEGER, b TEXT)");
    const auto cursor = select(source, sql);
    QVERIFY(cursor);
    QStringList got;
    for (const ColumnInfo& column : cursor->columns())
        got << column.name;
    QCOMPARE(got, titles);
}

void tst_odbcdriver::longValuesInPieces_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("length");
    // Longer than a piece (64 KiB) and than what the driver described.
    QTest::newRow("pg text") << kShop << QByteArray("SELECT repeat('ab€', 50000), 7") << 50000 * 5;
    QTest::newRow("pg bytea") << kShop << QByteArray("SELECT CAST(repeat('x', 100000) AS bytea), 7") << 100000;
    QTest::newRow("pg json beyond its described size") << kShop << QByteArray("SELECT to_json(repeat('y', 1000)), 7") << 1002;
    // SQLite's driver knows a column's type from its declaration only.
    QTest::newRow("sqlite blob beyond its described size") << kSqlite << QByteArray("SELECT bl, n FROM longs") << 70000;
    QTest::newRow("sqlite text") << kSqlite << QByteArray("SELECT tx, n FROM longs") << 100003;
}

void tst_odbcdriver::longValuesInPieces()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, sql);
    QFETCH(int, length);
    if (source == kSqlite) {
        select(kSqlite, "CREATE TABLE IF NOT EXISTS longs(bl BLOB, tx TEXT, n INTEGER)");
        select(kSqlite, "DELETE FROM longs");
        select(kSqlite, "INSERT INTO longs VALUES (randomblob(70000), hex(zeroblob(50000)) || 'end', 7)");
    }
    const auto cursor = select(source, sql);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(rows.at(0).at(0).bytes.size(), length);
    QCOMPARE(shown(rows.at(0).at(1)), QStringLiteral("int 7"));
}

void tst_odbcdriver::unsizedTextAroundItsBoundArray()
{
    // psqlODBC describes text as unsized; it is bound all the same, and a
    // value longer than its array is read again whole: rows of lengths on
    // both sides of the array's end, some with a pair of UTF-16 units or a
    // character of three UTF-8 bytes across it, mixed within each block.
    const auto cursor = select(kShop, "SELECT n, repeat('a', n % 300) || chr(128512) || chr(8364) || repeat('b', n % 7), -n "
                                      "FROM generate_series(1, 1500) AS n ORDER BY n");
    QVERIFY(static_cast<OdbcCursor*>(cursor.get())->rowsPerFetch() > 1);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 2000, rows), 1500);
    for (int n = 1; n <= 1500; ++n) {
        const Row& row = rows.at(size_t(n - 1));
        const QString text = QString(n % 300, u'a') + QString::fromUtf8("😀€") + QString(n % 7, u'b');
        QCOMPARE(shown(row.at(0)), QStringLiteral("int %1").arg(n));
        QCOMPARE(shown(row.at(1)), QStringLiteral("text ") + text);
        QCOMPARE(shown(row.at(2)), QStringLiteral("int %1").arg(-n));
    }
}

void tst_odbcdriver::failures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QStringList>("lines");   // each in the message, in order
    QTest::newRow("pg: no such table")
        << kShop << QByteArray("SELECT * FROM nonesuch")
        << QStringList{QStringLiteral("relation \"nonesuch\" does not exist"), QStringLiteral("SQLSTATE 42P01, native code 1")};
    QTest::newRow("pg: division by zero")
        << kShop << QByteArray("SELECT 1 / 0") << QStringList{QStringLiteral("division by zero"), QStringLiteral("SQLSTATE 22012")};
    QTest::newRow("sqlite: no such table")
        << kSqlite << QByteArray("SELECT * FROM nonesuch")
        << QStringList{QStringLiteral("no such table: nonesuch"), QStringLiteral("SQLSTATE HY000, native code 1")};
    QTest::newRow("two statements, refused before the driver")
        << kSqlite << QByteArray("SELECT 1; DROP TABLE kinds")
        << QStringList{QStringLiteral("The text holds more than one statement"), QStringLiteral("DROP TABLE kinds")};
    QTest::newRow("NUL character") << kShop << QByteArray("SELECT 1\0", 9)
                                   << QStringList{QStringLiteral("line 1, column 9")};
}

void tst_odbcdriver::failures()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, sql);
    QFETCH(QStringList, lines);
    try {
        select(source, sql);
        QFAIL("no failure");
    } catch (const EDBEngineError& e) {
        qsizetype from = 0;
        for (const QString& line : lines) {
            from = e.Message().indexOf(line, from);
            QVERIFY2(from >= 0, qPrintable(e.Message()));
        }
    }
    // The connection goes on (SQLite's driver gives an undeclared column
    // as text).
    std::vector<Row> rows;
    select(source, "SELECT 5")->fetch(0, 1, rows);
    QVERIFY2(shown(rows.at(0).at(0)).endsWith(QStringLiteral(" 5")), qPrintable(shown(rows.at(0).at(0))));
}

void tst_odbcdriver::statementWithoutColumnsRuns()
{
    QVERIFY(!select(kShop, "CREATE TEMP TABLE odbc_made(n int)"));
    QVERIFY(!select(kShop, "INSERT INTO odbc_made VALUES (1), (2)"));
    QVERIFY(!select(kShop, "UPDATE odbc_made SET n = 0 WHERE n > 5"));   // no row: SQL_NO_DATA
    std::vector<Row> rows;
    select(kShop, "SELECT count(*) FROM odbc_made")->fetch(0, 1, rows);
    QCOMPARE(shown(rows.at(0).at(0)), QStringLiteral("int 2"));
}

void tst_odbcdriver::rowsReadAsAskedEachOnce_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("blocks");   // read a block of rows a fetch
    QTest::newRow("psqlODBC, bound arrays")
        << QByteArray("SELECT n, CAST(label AS varchar(20)), n * n FROM odbc_rows WHERE n <= 5000 ORDER BY n") << true;
    // psqlODBC reads any column with SQLGetData in a block (SQL_GD_ANY_COLUMN):
    // the unsized text once stopped the binding of the columns after it, and
    // every row came a fetch of its own.
    QTest::newRow("psqlODBC, unsized text read in pieces, the columns after it bound")
        << QByteArray("SELECT n, label, n * n FROM odbc_rows WHERE n <= 5000 ORDER BY n") << true;
}

void tst_odbcdriver::rowsReadAsAskedEachOnce()
{
    QFETCH(QByteArray, sql);
    QFETCH(bool, blocks);
    const auto cursor = select(kShop, sql);
    QCOMPARE(static_cast<OdbcCursor*>(cursor.get())->rowsPerFetch() > 1, blocks);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(10, 5, rows), 5);
    QCOMPARE(cursor->rowsReadFromEngine(), 15);
    QCOMPARE(shown(rows.at(0).at(1)), QStringLiteral("text row 11"));
    rows.clear();
    QCOMPARE(cursor->fetch(0, 3, rows), 3);   // kept rows: nothing read
    QCOMPARE(cursor->rowsReadFromEngine(), 15);
    QCOMPARE(shown(rows.at(2).at(0)), QStringLiteral("int 3"));
    QCOMPARE(shown(rows.at(2).at(2)), QStringLiteral("int 9"));
    rows.clear();
    QCOMPARE(cursor->fetchLast(2, rows), 4998);
    QCOMPARE(cursor->rowsReadFromEngine(), 5000);
    QCOMPARE(shown(rows.at(1).at(1)), QStringLiteral("text row 5000"));
    QCOMPARE(shown(rows.at(1).at(2)), QStringLiteral("int 25000000"));
    rows.clear();
    QCOMPARE(cursor->fetch(4999, 10, rows), 1);
    QCOMPARE(cursor->fetch(5000, 10, rows), 0);
    QCOMPARE(cursor->rowsReadFromEngine(), 5000);
}

void tst_odbcdriver::memoryFlatWhileStreaming()
{
    if (!processmemory::kBoundsHold)
        QSKIP("memory bounds are checked in the ordinary build");
    // 200,000 rows of some 220 bytes: about 45 MB that a driver holding the
    // whole result would hold. psqlODBC with UseDeclareFetch=1 holds a
    // FETCH's rows, the spool its buffer.
    connect(kShop);
    const qint64 base = processmemory::resetPeak();
    const auto cursor = select(kShop, "SELECT n, label, filler FROM odbc_rows");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetchLast(1, rows), 199999);
    const qint64 growth = processmemory::peakGrowth(base);
    QVERIFY2(growth < 16 * 1024 * 1024, qPrintable(QStringLiteral("grew %1 MB").arg(growth >> 20)));
    QVERIFY(cursor->bytesHeld() < 4 * 1024 * 1024);
}

QTEST_GUILESS_MAIN(tst_odbcdriver)
#include "tst_odbcdriver.moc"
