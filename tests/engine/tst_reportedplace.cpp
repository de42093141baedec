// The places the servers report, as characters of the statement the driver
// was given: PostgreSQL's positions (of the statement, or of an internal
// query made of a piece of it) and MariaDB's "near '...' at line N".
#include "engine/mariadb/error.h"
#include "engine/postgres/error.h"
#include "engine/sqltext/statementshape.h"

#include <QTest>

class tst_reportedplace : public QObject {
    Q_OBJECT
private slots:
    void postgres_data();
    void postgres();
    void mariadb_data();
    void mariadb();
};

void tst_reportedplace::postgres_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("at");           // as reported, from 0
    QTest::addColumn<QString>("within");   // the internal query, if any
    QTest::addColumn<int>("place");        // -1: none

    QTest::newRow("statement") << QStringLiteral("SELECT nosuch") << 7 << QString() << 7;
    QTest::newRow("after numbered parameters") << QStringLiteral("SELECT ?, ?, nosuch") << 15 << QString() << 13;
    QTest::newRow("after two-byte characters") << QStringLiteral("SELECT 'жж', nosuch") << 13 << QString() << 13;
    QTest::newRow("past the end") << QStringLiteral("SELECT 1 +\r\n") << 12 << QString() << 12;
    QTest::newRow("internal query in the statement")
        << QStringLiteral("DO $$ BEGIN IF nosuch > 1 THEN NULL; END IF; END $$") << 0 << QStringLiteral("nosuch > 1")
        << 15;
    QTest::newRow("internal query the server wrote") << QStringLiteral("DO $$ BEGIN PERFORM nosuch; END $$") << 7
                                                     << QStringLiteral("SELECT nosuch") << -1;
    QTest::newRow("internal query twice") << QStringLiteral("DO $$ BEGIN IF a > 1 THEN x := a > 1; END IF; END $$")
                                          << 0 << QStringLiteral("a > 1") << -1;
    QTest::newRow("none") << QStringLiteral("SELECT 1/0") << -1 << QString() << -1;
}

void tst_reportedplace::postgres()
{
    QFETCH(QString, statement);
    QFETCH(int, at);
    QFETCH(QString, within);
    QFETCH(int, place);
    const QByteArray given = statement.toUtf8();
    OffsetMap map;
    const QByteArray sent = numberedParameters(given, Dialect::postgres(true), &map);
    const TextPlace found = pgPlaceIn({at, within}, sent, map, given);
    QCOMPARE(found.at, qsizetype(place));
    QVERIFY(!found.lineOnly);
}

void tst_reportedplace::mariadb_data()
{
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("place");   // -1: none
    QTest::addColumn<bool>("lineOnly");

    const QString syntax = QStringLiteral("You have an error in your SQL syntax; check the manual that corresponds to "
                                          "your MariaDB server version for the right syntax to use near '%1' at line %2");
    QTest::newRow("the rest") << syntax.arg(QStringLiteral("x"), QStringLiteral("2")) << QStringLiteral("SELECT 1\r\nGROUP x\r\n")
                              << 16 << false;
    QTest::newRow("the end") << syntax.arg(QString(), QStringLiteral("1")) << QStringLiteral("SELECT 1 FROM;\r\n") << 13
                             << false;
    QTest::newRow("a quote in the rest") << syntax.arg(QStringLiteral("'a' b"), QStringLiteral("1"))
                                         << QStringLiteral("SELECT 'a' b") << 7 << false;
    QTest::newRow("cut rest") << syntax.arg(QStringLiteral("= 1 AND b = 'xx..."), QStringLiteral("1"))
                              << QStringLiteral("SELECT a WHERE a = = 1 AND b = 'xxxxxxxxx'") << 19 << false;
    QTest::newRow("the rest not on its line") << syntax.arg(QStringLiteral("y"), QStringLiteral("1"))
                                              << QStringLiteral("SELECT 1\r\ny") << 0 << true;
    QTest::newRow("a line the text lacks") << syntax.arg(QStringLiteral("y"), QStringLiteral("7"))
                                           << QStringLiteral("SELECT 1\r\ny") << -1 << false;
    QTest::newRow("another failure") << QStringLiteral("Unknown column 'nosuch' in 'field list'")
                                     << QStringLiteral("SELECT nosuch") << -1 << false;
}

void tst_reportedplace::mariadb()
{
    QFETCH(QString, serverText);
    QFETCH(QString, statement);
    QFETCH(int, place);
    QFETCH(bool, lineOnly);
    const TextPlace found = mariaSyntaxPlace(serverText, statement.toUtf8());
    QCOMPARE(found.at, qsizetype(place));
    QCOMPARE(found.lineOnly, lineOnly);
}

QTEST_APPLESS_MAIN(tst_reportedplace)
#include "tst_reportedplace.moc"
