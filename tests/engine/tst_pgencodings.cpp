// The PostgreSQL driver in the client encoding the user's settings name: the
// service's (velmora_legacy reads the SQL_ASCII database legacy in LATIN1)
// or PGCLIENTENCODING's, UTF8 when neither names one. Cells, column names and
// the statement's text go through that encoding; a row the server cannot give
// in it fails with the server's text and the row's number.
#include "engine/engineerror.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "tests/pgtestserver.h"
#include "tests/support/shownvalue.h"

#include <QTest>

class tst_pgencodings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void cellsInTheEncodingAsked_data();
    void cellsInTheEncodingAsked();
    void rowTheEncodingCannotCarry();
    void statementTheEncodingCannotCarry();

private:
    std::unique_ptr<Cursor> select(const QString& alias, const QByteArray& ansiSql);

    PgEngine m_engine;
    std::unique_ptr<PgConnection> m_connection;
    std::vector<std::unique_ptr<Statement>> m_statements;
};

void tst_pgencodings::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    // Latin-1 bytes, which the SQL_ASCII database keeps as they came: é is 0xE9.
    QCOMPARE(pgtest::exec("legacy", "DROP TABLE IF EXISTS words; CREATE TABLE words(n integer, t text);"
                                    "INSERT INTO words VALUES (1, 'plain'), (2, E'caf\\xe9 au lait'), (3, 'tail')"),
             QString());
}

void tst_pgencodings::cleanup()
{
    m_statements.clear();
    m_connection.reset();
    qunsetenv("PGCLIENTENCODING");
}

std::unique_ptr<Cursor> tst_pgencodings::select(const QString& alias, const QByteArray& ansiSql)
{
    const DatabaseLogin login = pgtest::login();
    m_connection = m_engine.connectAlias(alias, &login);
    m_statements.push_back(m_connection->prepare(ansiSql));
    return m_statements.back()->execute();
}

void tst_pgencodings::cellsInTheEncodingAsked_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QByteArray>("clientEncoding");   // PGCLIENTENCODING
    QTest::newRow("the service's options") << QStringLiteral("velmora_legacy") << QByteArray();
    QTest::newRow("PGCLIENTENCODING") << QStringLiteral("legacy") << QByteArray("LATIN1");
}

void tst_pgencodings::cellsInTheEncodingAsked()
{
    // The encoding used to be UTF8 whatever was asked: the database's Latin-1
    // bytes failed the whole result ("invalid byte sequence for encoding").
    QFETCH(QString, alias);
    QFETCH(QByteArray, clientEncoding);
    if (!clientEncoding.isEmpty())
        qputenv("PGCLIENTENCODING", clientEncoding);
    // The editor's text is Windows-1251: 0xAB and 0xBB are « and », which
    // LATIN1 carries to the server and back as the column's name.
    auto cursor = select(alias, "SELECT t AS \"\xab" "t\xbb\", n FROM words ORDER BY n");
    QCOMPARE(cursor->columns().at(0).name, QStringLiteral("\u00abt\u00bb"));
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 3);
    QStringList cells;
    for (const Row& row : rows)
        cells << shown(row.at(0));
    QCOMPARE(cells.join(u'|'), QStringLiteral("text plain|text caf\u00e9 au lait|text tail"));
}

void tst_pgencodings::rowTheEncodingCannotCarry()
{
    // Without an encoding asked the session's is UTF8, which the Latin-1 byte
    // is not: the row fails with the server's text and its number, and the
    // row before it stays.
    auto cursor = select(QStringLiteral("legacy"), "SELECT n, t FROM words ORDER BY n");
    std::vector<Row> rows;
    try {
        cursor->fetch(0, 10, rows);
        QFAIL("the row was given");
    } catch (const EDBEngineError& failure) {
        QVERIFY2(failure.Message().contains(QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0xe9 0x20 0x61")),
                 qPrintable(failure.Message()));
        QVERIFY2(failure.Message().contains(QStringLiteral("Row 2 ")), qPrintable(failure.Message()));
    }
    rows.clear();
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(shown(rows.at(0).at(1)), QStringLiteral("text plain"));
}

void tst_pgencodings::statementTheEncodingCannotCarry()
{
    // Cyrillic is not in LATIN1: the statement is refused before it is sent,
    // where it used to go as UTF-8 bytes read by the server as other letters.
    const DatabaseLogin login = pgtest::login();
    m_connection = m_engine.connectAlias(QStringLiteral("velmora_legacy"), &login);
    try {
        m_connection->prepare("SELECT '\xc6' AS t");   // Ж
        QFAIL("the statement was sent");
    } catch (const EDBEngineError& failure) {
        QVERIFY2(failure.Message().contains(QStringLiteral("LATIN1")), qPrintable(failure.Message()));
    }
    m_statements.push_back(m_connection->prepare("SELECT 'still here' AS t"));
    std::vector<Row> rows;
    QCOMPARE(m_statements.back()->execute()->fetch(0, 1, rows), 1);
}

QTEST_GUILESS_MAIN(tst_pgencodings)
#include "tst_pgencodings.moc"
