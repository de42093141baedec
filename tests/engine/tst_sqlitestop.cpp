// Stopping the SQLite driver's long work on real database files: a
// statement being carried out is interrupted and undone, a lock wait is
// given up, and reading rows stops between two rows and goes on later from
// there, each row read once.
#include "engine/engineerror.h"
#include "engine/sqlite/engine.h"
#include "tests/sqlitefile.h"
#include "tests/support/scriptedcheck.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// Rows 1, 2, 3, ... without end: a result no read can finish.
const QByteArray kEndless = "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c";

}  // namespace

class tst_sqlitestop : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void runStoppedThenNextRunWorks_data();
    void runStoppedThenNextRunWorks();
    void lockWaitStopped();
    void readingStopsBetweenRowsAndGoesOn();
    void rowTooLongToFinishBreaksTheResultOff();

private:
    void exec(const QByteArray& sql);
    qint64 count(const QByteArray& table);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previous;
    ScriptedCheck m_check;
    SqliteEngine m_engine;
    std::unique_ptr<Connection> m_connection;
};

void tst_sqlitestop::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_folder->path());
    m_check.reset();
    m_engine.workCheck = &m_check;
    m_engine.start();
    m_connection = m_engine.connectStandard();
    exec("CREATE TABLE t(x INTEGER)");
}

void tst_sqlitestop::cleanup()
{
    m_connection.reset();
    m_engine.shutdown();
    QDir::setCurrent(m_previous);
    m_folder.reset();
}

// Outside the engine under test, on a connection of its own.
void tst_sqlitestop::exec(const QByteArray& sql)
{
    QCOMPARE(sqlitefile::exec(QStringLiteral("velmora.db"), sql), QString());
}

qint64 tst_sqlitestop::count(const QByteArray& table)
{
    auto statement = m_connection->prepare("SELECT count(*) FROM " + table);
    auto cursor = statement->execute();
    std::vector<Row> rows;
    cursor->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_sqlitestop::runStoppedThenNextRunWorks_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<bool>("rows");   // whether it gives a result (read to its first row)
    // Each would run for minutes.
    QTest::newRow("aggregate over endless rows") << ("SELECT count(*) FROM (" + kEndless + ")") << true;
    QTest::newRow("sort before the first row")
        << QByteArray("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c LIMIT 500000000) "
                      "SELECT i FROM c ORDER BY -i") << true;
    QTest::newRow("write of endless rows")
        << ("INSERT INTO t(x) SELECT i FROM (" + kEndless + ")") << false;
    QTest::newRow("write of endless rows returning them")
        << ("INSERT INTO t(x) SELECT i FROM (" + kEndless + ") RETURNING x") << true;
    QTest::newRow("update waiting on endless rows")
        << ("UPDATE t SET x = (SELECT count(*) FROM (" + kEndless + "))") << false;
}

void tst_sqlitestop::runStoppedThenNextRunWorks()
{
    QFETCH(QByteArray, statement);
    QFETCH(bool, rows);
    exec("INSERT INTO t VALUES (1), (2), (3)");
    m_check.stopAfter(300);
    QString failure;
    try {
        auto prepared = m_connection->prepare(statement);
        auto cursor = prepared->execute();
        QCOMPARE(cursor != nullptr, rows);
        std::vector<Row> read;
        cursor->fetch(0, 1, read);
        QFAIL("the run was not stopped");
    } catch (const EStopped& e) {
        failure = e.Message();
    }
    QVERIFY2(failure.startsWith(EStopped::StoppedText()), qPrintable(failure));
    qInfo("stopped %lld ms after the stop was asked", m_check.msSinceArmed() - 300);
    // Nothing of a stopped write stays, and the connection runs the next statement.
    m_check.stopAfter(-1);
    QCOMPARE(count("t"), 3);
    auto statementAfter = m_connection->prepare("SELECT sum(x) FROM t");
    auto sum = statementAfter->execute();
    std::vector<Row> read;
    QCOMPARE(sum->fetch(0, 1, read), 1);
    QCOMPARE(read.at(0).at(0).integer, 6);
}

void tst_sqlitestop::lockWaitStopped()
{
    // Another program holds the write lock for longer than a wait would last.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open("velmora.db", &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES (9)", nullptr, nullptr, nullptr), SQLITE_OK);
    m_check.stopAfter(200);
    QString failure;
    try {
        auto insert = m_connection->prepare("INSERT INTO t VALUES (1)");
        insert->execute();
        QFAIL("the write did not wait");
    } catch (const EStopped& e) {
        failure = e.Message();
    } catch (const EDBEngineError& e) {
        failure = QStringLiteral("not stopped: ") + e.Message();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY2(failure.startsWith(EStopped::StoppedText()), qPrintable(failure));
    m_check.stopAfter(-1);
    QCOMPARE(count("t"), 0);
}

void tst_sqlitestop::readingStopsBetweenRowsAndGoesOn()
{
    // random() shows whether a row was made again: a kept row keeps its value.
    auto statement = m_connection->prepare("SELECT i, random() FROM (" + kEndless + ")");
    auto cursor = statement->execute();
    std::vector<Row> first;
    QCOMPARE(cursor->fetch(0, 5, first), 5);

    qint64 readBefore = cursor->rowsReadFromEngine();
    for (int stop = 0; stop < 2; ++stop) {
        m_check.stopAfter(200);
        std::vector<Row> last;
        QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(10, last));
        QCOMPARE(m_check.lastStage(), WorkStage::Reading);
        const qint64 read = cursor->rowsReadFromEngine();
        QVERIFY2(read > readBefore, qPrintable(QStringLiteral("%1 rows, %2 before").arg(read).arg(readBefore)));
        readBefore = read;
    }
    // Every row read is there, in order, once, and the first keep their values.
    m_check.stopAfter(-1);
    std::vector<Row> again;
    QCOMPARE(cursor->fetch(0, int(readBefore), again), int(readBefore));
    for (qint64 r = 0; r < readBefore; ++r)
        QCOMPARE(again[size_t(r)].at(0).integer, r + 1);
    for (int r = 0; r < 5; ++r)
        QCOMPARE(again[size_t(r)].at(1).integer, first[size_t(r)].at(1).integer);
    // Reading goes on from where it stopped.
    std::vector<Row> next;
    QCOMPARE(cursor->fetch(readBefore, 3, next), 3);
    QCOMPARE(next.at(0).at(0).integer, readBefore + 1);
    QCOMPARE(cursor->rowsReadFromEngine(), readBefore + 3);
}

void tst_sqlitestop::rowTooLongToFinishBreaksTheResultOff()
{
    // The second row takes minutes to make: the read is stopped inside it.
    auto statement = m_connection->prepare("SELECT 1 UNION ALL SELECT count(*) FROM (" + kEndless + ")");
    auto cursor = statement->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    m_check.stopAfter(200);
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetch(1, 1, rows));
    // The row read stays; reading past it says why it cannot go on.
    m_check.stopAfter(-1);
    rows.clear();
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(rows.at(0).at(0).integer, 1);
    try {
        cursor->fetch(1, 1, rows);
        QFAIL("read on past a broken-off row");
    } catch (const EStopped&) {
        QFAIL("a later read is no stop");
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("run the statement again")), qPrintable(e.Message()));
    }
}

QTEST_GUILESS_MAIN(tst_sqlitestop)
#include "tst_sqlitestop.moc"
