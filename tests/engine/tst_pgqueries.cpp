// How a query's text reaches its cursor on the test server, and what a
// result may hold there while it is browsed: text trailing the statement,
// locking clauses anywhere in the query, a table changed between the
// statement's description and its rows, a COMMIT the server turned into
// a rollback, and the last rows of a server that limits its temporary files.
#include "engine/engineerror.h"
#include "engine/postgres/link.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"

#include <QTest>

class tst_pgqueries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void textTrailingTheQuery_data();
    void textTrailingTheQuery();
    void failedQueryLeavesTheTransaction();
    void commitOfAnAbortedTransactionFails();
    void lockingQueriesHoldNoLocks_data();
    void lockingQueriesHoldNoLocks();
    void rowsOfAChangedTableFail_data();
    void rowsOfAChangedTableFail();
    void lastRowsUnderATempFileLimit_data();
    void lastRowsUnderATempFileLimit();

private:
    void exec(const QByteArray& sql);
    qint64 count(const QByteArray& table);

    PgShop m_db;
};

void tst_pgqueries::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop",
                          "DROP TABLE IF EXISTS q_numbers, q_log, q_shape, q_limited CASCADE;"
                          "CREATE TABLE q_numbers AS SELECT n FROM generate_series(1, 50) AS n;"
                          "CREATE VIEW q_locking AS SELECT n FROM q_numbers FOR UPDATE;"
                          "CREATE TABLE q_log(note text)"),
             QString());
}

void tst_pgqueries::cleanupTestCase()
{
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS q_numbers, q_log, q_shape, q_limited CASCADE");
}

void tst_pgqueries::init()
{
    m_db.connect();
}

void tst_pgqueries::cleanup()
{
    m_db.close();
}

void tst_pgqueries::exec(const QByteArray& sql)
{
    m_db.statements.push_back(m_db.connection->prepare(sql));
    QVERIFY(m_db.statements.back()->execute() == nullptr);
}

qint64 tst_pgqueries::count(const QByteArray& table)
{
    return pgtest::value("shop", "SELECT count(*) FROM " + table).toLongLong();
}

void tst_pgqueries::textTrailingTheQuery_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("inTransaction");
    const QByteArray query = "SELECT n FROM q_numbers WHERE n <= 3 ORDER BY n";
    const QList<QPair<const char*, QByteArray>> endings = {
        {"line comment after the semicolon", "; -- note"},
        {"line comment on the next line", ";\r\n-- note"},
        {"line comment without a semicolon", " -- note"},
        {"block comment after the semicolon", "; /* note */"},
        {"block comment without a semicolon", " /* note */\r\n"},
        {"semicolons and blanks", " ;; \r\n"},
        {"comment holding a quote and a semicolon", "; -- it's; over"},
    };
    // Used to fail ("current transaction is aborted"): the text went inside a
    // declaration of several commands, which the comment broke, and the
    // user's transaction was lost with it.
    for (const auto& [name, ending] : endings) {
        QTest::newRow(name) << query + ending << false;
        QTest::newRow(QByteArray(name) + ", in the user's transaction") << query + ending << true;
    }
    QTest::newRow("VALUES with a comment") << QByteArray("VALUES (1), (2), (3); -- x") << true;
}

void tst_pgqueries::textTrailingTheQuery()
{
    QFETCH(QByteArray, sql);
    QFETCH(bool, inTransaction);
    QCOMPARE(pgtest::exec("shop", "TRUNCATE q_log"), QString());
    if (inTransaction) {
        exec("BEGIN");
        exec("INSERT INTO q_log VALUES ('kept')");
    }
    {
        m_db.statements.push_back(m_db.connection->prepare(sql));
        std::unique_ptr<Cursor> cursor = m_db.statements.back()->execute();
        QVERIFY(cursor);
        std::vector<Row> rows;
        QCOMPARE(cursor->fetch(0, 10, rows), 3);
        QCOMPARE(firstIntegers(rows), QStringLiteral("1,2,3"));
    }
    if (inTransaction) {
        exec("COMMIT");
        QCOMPARE(count("q_log"), 1);
    }
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_IDLE);
}

void tst_pgqueries::failedQueryLeavesTheTransaction()
{
    // A query that fails before its first row (here as the server plans it)
    // leaves the user's transaction as it was.
    QCOMPARE(pgtest::exec("shop", "TRUNCATE q_log"), QString());
    exec("BEGIN");
    exec("INSERT INTO q_log VALUES ('kept')");
    m_db.statements.push_back(m_db.connection->prepare("SELECT 1 / 0 FROM q_numbers"));
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, m_db.statements.back()->execute());
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_INTRANS);
    exec("COMMIT");
    QCOMPARE(count("q_log"), 1);
}

void tst_pgqueries::commitOfAnAbortedTransactionFails()
{
    // The server answers such a COMMIT with ROLLBACK and no failure; it used
    // to end like any COMMIT, the row silently gone.
    QCOMPARE(pgtest::exec("shop", "TRUNCATE q_log"), QString());
    exec("BEGIN");
    exec("INSERT INTO q_log VALUES ('lost')");
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, exec("INSERT INTO q_log VALUES (CAST(1 / 0 AS text))"));
    try {
        m_db.connection->prepare("COMMIT")->execute();
        QFAIL("the COMMIT of an aborted transaction succeeded");
    } catch (const EDBEngineError& failure) {
        QCOMPARE(failure.Message(), QStringLiteral("The transaction was rolled back, not committed\r\nA statement in "
                                                   "it had failed, so the server ended it with ROLLBACK: nothing it "
                                                   "did was kept."));
    }
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_IDLE);
    QCOMPARE(count("q_log"), 0);
}

void tst_pgqueries::lockingQueriesHoldNoLocks_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("at the top") << QByteArray("SELECT n FROM q_numbers ORDER BY n FOR UPDATE");
    // Used to be read through a cursor, its rows locked while browsed.
    QTest::newRow("in a subquery") << QByteArray("SELECT n FROM (SELECT n FROM q_numbers FOR UPDATE) AS s ORDER BY n");
    QTest::newRow("in a WITH query") << QByteArray("WITH s AS (SELECT n FROM q_numbers FOR SHARE) SELECT n FROM s ORDER BY n");
    QTest::newRow("in a view") << QByteArray("SELECT n FROM q_locking ORDER BY n");
}

void tst_pgqueries::lockingQueriesHoldNoLocks()
{
    QFETCH(QByteArray, sql);
    m_db.statements.push_back(m_db.connection->prepare(sql));
    std::unique_ptr<Cursor> cursor = m_db.statements.back()->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 2, rows), 2);
    QCOMPARE(firstIntegers(rows), QStringLiteral("1,2"));
    // Another session locks the rows shown at once: the first screen holds
    // no lock and no transaction.
    QCOMPARE(pgtest::exec("shop", "SELECT n FROM q_numbers WHERE n <= 2 FOR UPDATE NOWAIT"), QString());
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_IDLE);
    rows.clear();
    QCOMPARE(cursor->fetch(48, 5, rows), 2);
    QCOMPARE(firstIntegers(rows), QStringLiteral("49,50"));
}

void tst_pgqueries::rowsOfAChangedTableFail_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("sql");
    const QByteArray all = "SELECT * FROM q_shape ORDER BY a";
    QTest::newRow("a column added") << QByteArray("ALTER TABLE q_shape ADD COLUMN c int") << all;
    // Used to show NULL in the dropped column's place.
    QTest::newRow("a column dropped") << QByteArray("ALTER TABLE q_shape DROP COLUMN b") << all;
    QTest::newRow("a column's type changed") << QByteArray("ALTER TABLE q_shape ALTER COLUMN b TYPE text") << all;
    QTest::newRow("read in full") << QByteArray("ALTER TABLE q_shape DROP COLUMN b")
                                  << QByteArray("SELECT * FROM q_shape ORDER BY a FOR UPDATE");
}

void tst_pgqueries::rowsOfAChangedTableFail()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, sql);
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS q_shape; CREATE TABLE q_shape(a int, b int);"
                                  "INSERT INTO q_shape VALUES (1, 10), (2, 20)"),
             QString());
    m_db.statements.push_back(m_db.connection->prepare(sql));
    QCOMPARE(pgtest::exec("shop", change), QString());
    try {
        std::unique_ptr<Cursor> cursor = m_db.statements.back()->execute();
        std::vector<Row> rows;
        cursor->fetch(0, 5, rows);
        QFAIL("rows of other columns than described were shown");
    } catch (const EDBEngineError& failure) {
        QVERIFY2(failure.Message().startsWith(QStringLiteral("The rows do not match the statement's columns\r\n")),
                 qPrintable(failure.Message()));
    }
    // The connection goes on.
    m_db.statements.push_back(m_db.connection->prepare("SELECT count(*) FROM q_shape"));
    std::vector<Row> rows;
    QCOMPARE(m_db.statements.back()->execute()->fetch(0, 1, rows), 1);
    QCOMPARE(firstIntegers(rows), QStringLiteral("2"));
}

void tst_pgqueries::lastRowsUnderATempFileLimit_data()
{
    QTest::addColumn<QByteArray>("columns");
    QTest::newRow("wide rows") << QByteArray("g, repeat('x', 50) AS x");
    // Narrow rows took a FETCH of 100,000 rows, which the server holds whole
    // before it sends it, and which outgrew 1 MB of temporary file.
    QTest::newRow("narrow rows") << QByteArray("g");
}

void tst_pgqueries::lastRowsUnderATempFileLimit()
{
    // The rows a server keeps for moving to the end go to a temporary file
    // of its own past work_mem; this server allows 1 MB of them, where the
    // result is several MB. The end used to fail ("temporary file size
    // exceeds temp_file_limit").
    QFETCH(QByteArray, columns);
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS q_limited; CREATE TABLE q_limited AS SELECT " + columns
                                      + " FROM generate_series(1, 300000) AS g"),
             QString());
    exec("SET temp_file_limit = '1MB'");
    m_db.statements.push_back(m_db.connection->prepare("SELECT * FROM q_limited"));
    std::unique_ptr<Cursor> cursor = m_db.statements.back()->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 3, rows), 3);
    rows.clear();
    QCOMPARE(cursor->fetchLast(2, rows), 299998);
    QCOMPARE(firstIntegers(rows), QStringLiteral("299999,300000"));
    rows.clear();
    QCOMPARE(cursor->fetch(150000, 1, rows), 1);
    QCOMPARE(firstIntegers(rows), QStringLiteral("150001"));
}

QTEST_GUILESS_MAIN(tst_pgqueries)
#include "tst_pgqueries.moc"
