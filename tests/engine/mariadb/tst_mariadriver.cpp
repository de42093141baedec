// The MariaDB driver on the throwaway test server: column kinds and cell
// texts from real columns, statements with and without rows, the server's
// failures, rows streamed as asked, a result left unread or open while
// another session writes, logins and a lost connection.
#include "mariashop.h"

#include "engine/mariadb/error.h"
#include "engine/mariadb/link.h"
#include "engine/routingconnection.h"
#include "query/fields/regionalsettings.h"
#include "query/fields/resultfield.h"
#include "core/codepage.h"

#include <QTest>
#include <QThread>

Q_DECLARE_METATYPE(FieldKind)

class tst_mariadriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_db.connect(); }
    void cleanup() { m_db.close(); }
    void cleanupTestCase() { RegionalSettings::reload(); }

    void kinds_data();
    void kinds();
    void statementWithoutColumnsRunsAndStays();
    void failures_data();
    void failures();
    void rowsReadOnlyAsAsked();
    void resultLeftUnreadBrowsesOn();
    void resultOpenWhileAnotherSessionWrites();
    void closingAnUnfinishedResultLeavesTheConnectionUsable();
    void logins();
    void lostConnectionReportedThenConnectsAgain();
    void aliasTableNamesBackquoted();

private:
    MariaShop m_db;
};

void tst_mariadriver::initTestCase()
{
    if (!mariatest::missing().isEmpty())
        QFAIL(qPrintable(mariatest::missing()));
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QStringLiteral("de_DE"))));
}

void tst_mariadriver::kinds_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cell");
    using K = FieldKind;
    const auto row = [](const char* name, const char* type, const char* literal, K kind, const char* value,
                        const char* cell) {
        QTest::newRow(name) << QByteArray(type) << QByteArray(literal) << kind << QString::fromUtf8(value)
                            << QString::fromUtf8(cell);
    };
    row("tinyint", "TINYINT", "-128", K::Smallint, "int -128", "-128");
    row("boolean holds 5, not True", "BOOLEAN", "5", K::Smallint, "int 5", "5");
    row("tinyint unsigned", "TINYINT UNSIGNED", "255", K::Word, "int 255", "255");
    row("smallint unsigned", "SMALLINT UNSIGNED", "65535", K::Word, "int 65535", "65535");
    row("mediumint", "MEDIUMINT", "-8388608", K::Integer, "int -8388608", "-8388608");
    row("int", "INT", "-2147483648", K::Integer, "int -2147483648", "-2147483648");
    row("int unsigned", "INT UNSIGNED", "4294967295", K::Largeint, "int 4294967295", "4294967295");
    row("bigint", "BIGINT", "-9223372036854775808", K::Largeint, "int -9223372036854775808",
        "-9223372036854775808");
    row("bigint unsigned beyond 63 bits", "BIGINT UNSIGNED", "18446744073709551615", K::Largeint,
        "text 18446744073709551615", "18446744073709551615");
    row("decimal exact", "DECIMAL(12,2)", "-1234567890.05", K::BCD, "text -1234567890.05", "-1234567890,05");
    row("decimal beyond four decimals", "DECIMAL(10,6)", "1.123456", K::BCD, "text 1.123456", "BCD overflow");
    row("float", "FLOAT", "3.14", K::Float, "real 3.1400000000000001", "3,14");
    row("double", "DOUBLE", "0.1", K::Float, "real 0.10000000000000001", "0,1");
    row("bit(1)", "BIT(1)", "b'1'", K::Boolean, "int 1", "True");
    row("bit(10)", "BIT(10)", "b'1000000001'", K::Largeint, "int 513", "513");
    row("bit(64) all ones", "BIT(64)", "~0", K::Largeint, "text 18446744073709551615", "18446744073709551615");
    row("year", "YEAR", "2024", K::Smallint, "int 2024", "2024");
    row("date", "DATE", "'2024-03-01'", K::Date, "text 2024-03-01", "01.03.24");
    row("zero date", "DATE", "'0000-00-00'", K::Date, "text 0000-00-00", "0000-00-00");
    row("time", "TIME", "'12:34:56'", K::Time, "text 12:34:56", "12:34:56");
    row("time beyond 24 hours", "TIME", "'838:59:59'", K::Time, "text 838:59:59", "838:59:59");
    row("negative time", "TIME", "'-01:30:00'", K::Time, "text -01:30:00", "-01:30:00");
    row("datetime", "DATETIME", "'2024-03-01 12:34:56'", K::DateTime, "text 2024-03-01 12:34:56",
        "01.03.24 12:34:56");
    row("zero datetime", "DATETIME", "'0000-00-00 00:00:00'", K::DateTime, "text 0000-00-00 00:00:00",
        "0000-00-00 00:00:00");
    row("timestamp", "TIMESTAMP NULL", "'2024-03-01 12:34:56'", K::SQLTimeStamp, "text 2024-03-01 12:34:56",
        "01.03.24 12:34:56");
    row("char", "CHAR(3)", "'abc'", K::String, "text abc", "abc");
    row("varchar in utf8mb4", "VARCHAR(10)", "'Привет'", K::String, "text Привет", "Привет");
    row("enum", "ENUM('x','y')", "'y'", K::String, "text y", "y");
    row("set", "SET('x','y')", "'x,y'", K::String, "text x,y", "x,y");
    row("json", "JSON", "'{\"a\": 1}'", K::Memo, "text {\"a\": 1}", "(MEMO)");
    row("text", "TEXT", "'long'", K::Memo, "text long", "(MEMO)");
    row("binary", "BINARY(2)", "x'0102'", K::Bytes, "blob 0102", "(BYTES)");
    row("varbinary", "VARBINARY(4)", "x'01'", K::VarBytes, "blob 01", "(VARBYTES)");
    row("blob", "BLOB", "x'00ff'", K::Blob, "blob 00ff", "(BLOB)");
    row("null", "INT", "NULL", K::Integer, "null", "");
}

void tst_mariadriver::kinds()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, literal);
    QFETCH(FieldKind, kind);
    QFETCH(QString, value);
    QFETCH(QString, cell);
    // Zero dates as the server keeps them where its mode allows them.
    QCOMPARE(m_db.exec("SET SESSION sql_mode = ''"), QString());
    QCOMPARE(m_db.exec("DROP TABLE IF EXISTS drv_kinds"), QString());
    QCOMPARE(m_db.exec("CREATE TABLE drv_kinds (v " + type + ")"), QString());
    // The editor's text is in the code page.
    QCOMPARE(m_db.exec(codepage::fromUnicode(QString::fromUtf8("INSERT INTO drv_kinds VALUES (" + literal + ")"))),
             QString());
    std::unique_ptr<Cursor> cursor = m_db.select("SELECT v FROM drv_kinds");
    QVERIFY(cursor);
    QCOMPARE(cursor->columns().at(0).kind, kind);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 2, rows), 1);
    QCOMPARE(shown(rows.at(0).at(0)), value);
    const std::unique_ptr<ResultField> field = CreateField(cursor->columns().at(0));
    QVERIFY(field);
    QCOMPARE(field->Text(rows.at(0).at(0)), cell);
}

void tst_mariadriver::statementWithoutColumnsRunsAndStays()
{
    QCOMPARE(m_db.exec("DROP TABLE IF EXISTS drv_made"), QString());
    QVERIFY(m_db.select("CREATE TABLE drv_made (id INT)") == nullptr);
    QVERIFY(m_db.select("INSERT INTO drv_made VALUES (1), (2)") == nullptr);
    std::vector<Row> rows;
    m_db.select("SELECT count(*) FROM drv_made")->fetch(0, 1, rows);
    QCOMPARE(rows.at(0).at(0).integer, 2);
}

void tst_mariadriver::failures_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");   // a part of the message
    QTest::newRow("no such table") << QByteArray("SELECT * FROM drv_nosuch") << 1146
                                   << "Table 'shop.drv_nosuch' doesn't exist\r\nError 1146 (SQLSTATE 42S02)";
    QTest::newRow("several statements") << QByteArray("SELECT 1; SELECT 2") << 1064 << "(SQLSTATE 42000)";
    QTest::newRow("a NUL in the text") << QByteArray("SELECT 1\0 x", 11) << EDBEngineError::SqlStateCode("22021")
                                       << "SQLSTATE 22021";
    QTest::newRow("a procedure with two results")
        << QByteArray("CALL drv_two()") << EDBEngineError::SqlStateCode("0A000")
        << "The statement returned more than one result";
    QTest::newRow("failure while rows are made")
        << QByteArray("SELECT seq, IF(seq = 3, (SELECT 1 UNION SELECT 2), 0) FROM seq_1_to_5") << 1242
        << "Subquery returns more than 1 row";
}

void tst_mariadriver::failures()
{
    QFETCH(QByteArray, sql);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(m_db.exec("CREATE OR REPLACE PROCEDURE drv_two() BEGIN SELECT 1; SELECT 2; END"), QString());
    try {
        std::unique_ptr<Cursor> cursor = m_db.select(sql);
        std::vector<Row> rows;
        if (cursor)
            cursor->fetchLast(10, rows);
        QFAIL("no failure");
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().contains(text), qPrintable(e.Message()));
        QCOMPARE(e.ErrorCode(), code);
    }
    // The connection goes on.
    std::vector<Row> rows;
    m_db.select("SELECT 7")->fetch(0, 1, rows);
    QCOMPARE(rows.at(0).at(0).integer, 7);
}

void tst_mariadriver::rowsReadOnlyAsAsked()
{
    std::unique_ptr<Cursor> cursor = m_db.select("SELECT seq FROM seq_1_to_100000");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    QCOMPARE(cursor->rowsReadFromEngine(), 10);
    rows.clear();
    QCOMPARE(cursor->fetch(5, 2, rows), 2);   // kept: read again from the spool
    QCOMPARE(rows.at(0).at(0).integer, 6);
    QCOMPARE(cursor->rowsReadFromEngine(), 10);
    rows.clear();
    QCOMPARE(cursor->fetchLast(3, rows), 99997);
    QCOMPARE(rows.at(2).at(0).integer, 100000);
}

void tst_mariadriver::resultLeftUnreadBrowsesOn()
{
    // The test server gives up a reader that is silent for 2 seconds; rows
    // enough to fill every buffer between it and the program.
    std::unique_ptr<Cursor> cursor = m_db.select("SELECT seq, REPEAT('x', 200) FROM seq_1_to_200000");
    std::vector<Row> rows;
    cursor->fetch(0, 10, rows);
    QThread::sleep(4);
    rows.clear();
    QCOMPARE(cursor->fetchLast(1, rows), 199999);
    QCOMPARE(rows.at(0).at(0).integer, 200000);
}

void tst_mariadriver::resultOpenWhileAnotherSessionWrites()
{
    QCOMPARE(m_db.exec("CREATE OR REPLACE TABLE drv_open (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"), QString());
    QCOMPARE(m_db.exec("INSERT INTO drv_open SELECT seq, 1 FROM seq_1_to_50000"), QString());
    std::unique_ptr<Cursor> cursor = m_db.select("SELECT id, v FROM drv_open ORDER BY id");
    std::vector<Row> rows;
    cursor->fetch(0, 10, rows);
    MariaShop writer;
    writer.connect();
    QCOMPARE(writer.exec("UPDATE drv_open SET v = 2"), QString());
    QCOMPARE(writer.exec("INSERT INTO drv_open VALUES (50001, 2)"), QString());
    rows.clear();
    QCOMPARE(cursor->fetchLast(1, rows), 49999);   // the rows as they were when the statement ran
    QCOMPARE(rows.at(0).at(1).integer, 1);
}

void tst_mariadriver::closingAnUnfinishedResultLeavesTheConnectionUsable()
{
    std::unique_ptr<Cursor> cursor = m_db.select("SELECT seq FROM seq_1_to_50000000");
    std::vector<Row> rows;
    cursor->fetch(0, 10, rows);
    cursor.reset();
    m_db.statements.clear();
    QVERIFY(m_db.connection->usable());
    rows.clear();
    m_db.select("SELECT 8")->fetch(0, 1, rows);
    QCOMPARE(rows.at(0).at(0).integer, 8);
}

void tst_mariadriver::logins()
{
    MariaEngine engine;
    try {
        engine.connectSource(QStringLiteral("velmora_maria"), nullptr);
        QFAIL("connected without a password");
    } catch (const ELoginFailure& e) {
        QVERIFY(e.PasswordNeeded());
        QCOMPARE(e.User(), QStringLiteral("velmora"));
        QCOMPARE(e.ErrorCode(), kMariaAccessDenied);
    }
    DatabaseLogin wrong;
    wrong.user = "velmora";
    wrong.password = "wrong";
    try {
        engine.connectSource(QStringLiteral("velmora_maria"), &wrong);
        QFAIL("connected with a wrong password");
    } catch (const ELoginFailure& e) {
        QVERIFY(!e.PasswordNeeded());
        QVERIFY2(e.Message().contains("Access denied for user 'velmora'"), qPrintable(e.Message()));
    }
}

void tst_mariadriver::lostConnectionReportedThenConnectsAgain()
{
    std::vector<Row> rows;
    m_db.select("SELECT CONNECTION_ID()")->fetch(0, 1, rows);
    const qint64 id = rows.at(0).at(0).integer;
    MariaShop killer;
    killer.connect();
    QCOMPARE(killer.exec("KILL CONNECTION " + QByteArray::number(id)), QString());
    QTRY_VERIFY(!m_db.connection->usable());
    m_db.close();
    m_db.connect();
    rows.clear();
    m_db.select("SELECT 9")->fetch(0, 1, rows);
    QCOMPARE(rows.at(0).at(0).integer, 9);
}

void tst_mariadriver::aliasTableNamesBackquoted()
{
    struct OneAlias : AliasConnections {
        Connection* connection;
        Connection& aliasConnection(const QString&) override { return *connection; }
    } aliases;
    aliases.connection = m_db.connection.get();
    RoutingConnection routing([]() -> std::unique_ptr<Connection> { return nullptr; }, aliases);
    QCOMPARE(m_db.exec("CREATE OR REPLACE TABLE `drv_Odd``name` (id INT)"), QString());
    QCOMPARE(m_db.exec("INSERT INTO `drv_Odd``name` VALUES (1), (2)"), QString());
    // Part by part, the case kept, a backquote in the name doubled; a
    // double-quoted string stays a string.
    std::unique_ptr<Statement> statement =
        routing.prepare("SELECT count(*), \"x\" FROM \":velmora_maria:shop.drv_Odd`name\"");
    std::vector<Row> rows;
    statement->execute()->fetch(0, 1, rows);
    QCOMPARE(rows.at(0).at(0).integer, 2);
    QCOMPARE(shown(rows.at(0).at(1)), QStringLiteral("text x"));
}

QTEST_GUILESS_MAIN(tst_mariadriver)
#include "tst_mariadriver.moc"
