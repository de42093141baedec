// Where a statement goes and what the server receives: aliases in quoted
// identifiers, the run's markers as numbered parameters, which statements a
// cursor may hold, and timestamps with a zone in local time. No server needed.
#include "engine/sqltext/aliasrouting.h"
#include "engine/sqltext/statementshape.h"
#include "engine/postgres/columns.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/statement.h"

#include <QTest>
#include <ctime>

class tst_aliasrouting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void routes_data();
    void routes();
    void numberedParameters_data();
    void numberedParameters();
    void queries_data();
    void queries();
    void localTimestamps_data();
    void localTimestamps();
};

void tst_aliasrouting::initTestCase()
{
    // A desktop whose local time is 3.5 hours behind UTC (2.5 in summer).
    qputenv("TZ", "America/St_Johns");
    tzset();
}

void tst_aliasrouting::routes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("aliases");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("no alias") << QByteArray("SELECT * FROM \"orders\"") << QByteArray()
                              << QByteArray("SELECT * FROM \"orders\"");
    QTest::newRow("one table") << QByteArray("SELECT * FROM \":shop:orders\" WHERE total > 100\r\n")
                               << QByteArray("shop") << QByteArray("SELECT * FROM \"orders\" WHERE total > 100\r\n");
    QTest::newRow("dotted, part by part") << QByteArray("SELECT * FROM \":shop:sales.orders\"") << QByteArray("shop")
                                          << QByteArray("SELECT * FROM \"sales\".\"orders\"");
    QTest::newRow("case kept") << QByteArray("SELECT * FROM \":Shop:Sales.OrderLines\"") << QByteArray("Shop")
                               << QByteArray("SELECT * FROM \"Sales\".\"OrderLines\"");
    QTest::newRow("quote inside the name") << QByteArray("SELECT * FROM \":shop:a\"\"b\"") << QByteArray("shop")
                                           << QByteArray("SELECT * FROM \"a\"\"b\"");
    QTest::newRow("same alias twice") << QByteArray("SELECT * FROM \":shop:a\" JOIN \":shop:b\" USING (id)")
                                      << QByteArray("shop") << QByteArray("SELECT * FROM \"a\" JOIN \"b\" USING (id)");
    QTest::newRow("two aliases") << QByteArray("SELECT * FROM \":shop:a\", \":depot:b\", \":shop:c\"")
                                 << QByteArray("shop,depot") << QByteArray("SELECT * FROM \"a\", \"b\", \"c\"");
    QTest::newRow("8-bit names") << QByteArray("SELECT * FROM \":\xEC\xE0\xE3:\xD2\xEE\xE2\xE0\xF0\"")
                                 << QByteArray("\xEC\xE0\xE3") << QByteArray("SELECT * FROM \"\xD2\xEE\xE2\xE0\xF0\"");
    QTest::newRow("in a string") << QByteArray("SELECT '\":shop:a\"'") << QByteArray() << QByteArray("SELECT '\":shop:a\"'");
    QTest::newRow("in an E string") << QByteArray("SELECT E'\\' \":shop:a\"'") << QByteArray()
                                    << QByteArray("SELECT E'\\' \":shop:a\"'");
    QTest::newRow("in a line comment") << QByteArray("SELECT 1 -- \":shop:a\"\r\n") << QByteArray()
                                       << QByteArray("SELECT 1 -- \":shop:a\"\r\n");
    QTest::newRow("in a nested block comment") << QByteArray("SELECT /* /* */ \":shop:a\" */ 1") << QByteArray()
                                               << QByteArray("SELECT /* /* */ \":shop:a\" */ 1");
    QTest::newRow("in a dollar quote") << QByteArray("SELECT $x$ \":shop:a\" $x$") << QByteArray()
                                       << QByteArray("SELECT $x$ \":shop:a\" $x$");
    QTest::newRow("after a dollar quote") << QByteArray("SELECT $$a$$ FROM \":shop:t\"") << QByteArray("shop")
                                          << QByteArray("SELECT $$a$$ FROM \"t\"");
    QTest::newRow("not a whole alias") << QByteArray("SELECT \":shop:\", \"::a\", \":shop\", \"shop:a\"")
                                       << QByteArray() << QByteArray("SELECT \":shop:\", \"::a\", \":shop\", \"shop:a\"");
    QTest::newRow("unclosed") << QByteArray("SELECT \":shop:a") << QByteArray() << QByteArray("SELECT \":shop:a");
}

void tst_aliasrouting::routes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, aliases);
    QFETCH(QByteArray, sent);
    const AliasRoute route = routeAliases(text);
    QCOMPARE(route.aliases, aliases.isEmpty() ? QList<QByteArray>() : aliases.split(','));
    QCOMPARE(route.text, sent);
    // With backquotes (MariaDB, MySQL) the same, each '"' the name put there a '`'.
    QCOMPARE(routeAliases(text, '`').aliases, route.aliases);
}

void tst_aliasrouting::numberedParameters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("markers of the run") << QByteArray("SELECT * FROM t WHERE a=? AND b IN (?,?)\r\n")
                                        << QByteArray("SELECT * FROM t WHERE a=$1 AND b IN ($2,$3)\r\n");
    QTest::newRow("at the end") << QByteArray("SELECT ?") << QByteArray("SELECT $1");
    QTest::newRow("quoted") << QByteArray("SELECT '?', \"? \", $$ ? $$ -- ?\r\n") << QByteArray("SELECT '?', \"? \", $$ ? $$ -- ?\r\n");
    QTest::newRow("part of an operator") << QByteArray("SELECT a ?| b, a ?& b, a ?- b")
                                         << QByteArray("SELECT a ?| b, a ?& b, a ?- b");
}

void tst_aliasrouting::numberedParameters()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, sent);
    QCOMPARE(::numberedParameters(text), sent);
}

void tst_aliasrouting::queries_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("query");
    QTest::newRow("select") << QByteArray("select 1") << true;
    QTest::newRow("after comments and parentheses") << QByteArray("-- x\r\n/* y */ ((SELECT 1))") << true;
    QTest::newRow("values") << QByteArray("VALUES (1)") << true;
    QTest::newRow("table") << QByteArray("TABLE t") << true;
    QTest::newRow("with") << QByteArray("WITH a AS (SELECT 1) SELECT * FROM a") << true;
    QTest::newRow("insert") << QByteArray("INSERT INTO t VALUES (1) RETURNING *") << false;
    QTest::newRow("show") << QByteArray("SHOW ALL") << false;
    QTest::newRow("explain") << QByteArray("EXPLAIN SELECT 1") << false;
    QTest::newRow("selected") << QByteArray("SELECTED") << false;
}

void tst_aliasrouting::queries()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, query);
    QCOMPARE(isQuery(text), query);
}

void tst_aliasrouting::localTimestamps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("local");
    QTest::newRow("whole hours") << QByteArray("2024-03-01 12:00:00+02") << QByteArray("2024-03-01 06:30:00");
    QTest::newRow("summer time") << QByteArray("2024-07-01 12:00:00+02") << QByteArray("2024-07-01 07:30:00");
    QTest::newRow("fraction, minutes") << QByteArray("2024-03-01 12:00:00.125-05:30")
                                       << QByteArray("2024-03-01 14:00:00.125");
    QTest::newRow("seconds of offset") << QByteArray("2024-01-01 00:00:00+01:39:49")
                                       << QByteArray("2023-12-31 18:50:11");
    QTest::newRow("before Christ") << QByteArray("0044-03-15 12:00:00+00:53:28 BC")
                                   << QByteArray("0044-03-15 12:00:00+00:53:28 BC");
    QTest::newRow("infinity") << QByteArray("infinity") << QByteArray("infinity");
    QTest::newRow("five-digit year") << QByteArray("12024-03-01 12:00:00+00") << QByteArray("12024-03-01 12:00:00+00");
}

void tst_aliasrouting::localTimestamps()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, local);
    QCOMPARE(localTimestamp(text), local);
}

QTEST_GUILESS_MAIN(tst_aliasrouting)
#include "tst_aliasrouting.moc"
