// Stopping the PostgreSQL driver's long work on the throwaway test server: a
// statement carried out is cancelled and the backend left idle, rows being
// read stop between rows and read on later, a connect is abandoned, and a
// backend that no longer answers never holds the caller.
#include "engine/engineerror.h"
#include "engine/postgres/link.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"
#include "tests/support/faults/silentport.h"
#include "tests/support/scriptedcheck.h"

#include <QTest>
#include <chrono>
#include <thread>

class tst_pgstop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stagesAsked();
    void runningStatementCancelledBackendIdle();
    void stoppedWriteLeavesTableUnchanged_data();
    void stoppedWriteLeavesTableUnchanged();
    void readingStoppedBetweenRowsThenContinued_data();
    void readingStoppedBetweenRowsThenContinued();
    void stopWhileMovingToTheEnd_data();
    void stopWhileMovingToTheEnd();
    void jumpStoppedThenContinued_data();
    void jumpStoppedThenContinued();
    void closingAResultWhoseRowsAreUnderWay();
    void nextStatementEndsRowsUnderWay();
    void silentServerConnect_data();
    void silentServerConnect();
    void stoppedBackendWhileReading();
    void stoppedBackendWhileRunning();
    void slowCloseKeepsTheTransaction();
    void lateCancelSparesTheNextStatement_data();
    void lateCancelSparesTheNextStatement();

private:
    std::unique_ptr<Cursor> select(const QByteArray& sql);
    qint64 integer(const QByteArray& sql);

    // The check outlives the engine and every connection made through it.
    ScriptedCheck m_check;
    PgShop m_db;
};

void tst_pgstop::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    m_db.engine.workCheck = &m_check;
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS stop_items; DROP SEQUENCE IF EXISTS stop_seq;"
                                  "CREATE TABLE stop_items(n integer)"),
             QString());
}

void tst_pgstop::cleanupTestCase()
{
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS stop_items; DROP SEQUENCE IF EXISTS stop_seq");
}

void tst_pgstop::init()
{
    m_check.reset();
    m_db.connect();
}

void tst_pgstop::cleanup()
{
    m_check.reset();
    m_db.close();
}

std::unique_ptr<Cursor> tst_pgstop::select(const QByteArray& sql)
{
    return m_db.select(sql);
}

qint64 tst_pgstop::integer(const QByteArray& sql)
{
    std::vector<Row> rows;
    auto cursor = select(sql);
    cursor->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_pgstop::stagesAsked()
{
    // Connecting, then running (prepare, BEGIN, DECLARE, the first FETCH),
    // then reading, with the rows taken before each question.
    m_db.connection.reset();
    m_check.reset();
    init();
    auto cursor = select("SELECT n FROM generate_series(1, 5000) AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    QCOMPARE(cursor->fetch(10, 3000, rows), 3000);
    QCOMPARE(m_check.sequence(), QStringLiteral("connecting running reading"));
    QVERIFY(m_check.readingRows().contains(10));   // as the second FETCH is sent
    for (const qint64 n : m_check.readingRows())
        QVERIFY2(n >= 1 && n <= 3010, qPrintable(QString::number(n)));
}

void tst_pgstop::runningStatementCancelledBackendIdle()
{
    const qint64 pid = integer("SELECT pg_backend_pid()");
    m_db.statements.clear();
    m_check.stopWhen([pid](WorkStage, qint64) { return pgtest::sleeping(pid); });
    try {
        std::vector<Row> rows;
        select("SELECT pg_sleep(30)")->fetch(0, 1, rows);
        QFAIL("not stopped");
    } catch (const EStopped& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("canceling statement due to user request")), qPrintable(e.Message()));
    }
    m_db.statements.clear();   // the run's end closes what it opened
    m_check.reset();
    QCOMPARE(pgtest::backendState(pid), QStringLiteral("idle"));
    QVERIFY(m_db.connection->usable());
    QCOMPARE(integer("SELECT pg_backend_pid()"), pid);   // the same connection runs on
}

void tst_pgstop::stoppedWriteLeavesTableUnchanged_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("inTransaction");
    const QByteArray insert = "INSERT INTO stop_items SELECT n FROM generate_series(1, 5) AS n "
                              "WHERE CAST(pg_sleep(30) AS text) IS NOT NULL";
    QTest::newRow("INSERT") << insert << false;
    QTest::newRow("UPDATE RETURNING")
        << QByteArray("UPDATE stop_items SET n = n + 100 WHERE CAST(pg_sleep(30) AS text) IS NOT NULL RETURNING n")
        << false;
    QTest::newRow("INSERT in the user's transaction") << insert << true;
}

void tst_pgstop::stoppedWriteLeavesTableUnchanged()
{
    QFETCH(QByteArray, sql);
    QFETCH(bool, inTransaction);
    QCOMPARE(pgtest::exec("shop", "DELETE FROM stop_items; INSERT INTO stop_items VALUES (1), (2)"), QString());
    const qint64 pid = integer("SELECT pg_backend_pid()");
    m_db.statements.clear();
    if (inTransaction)
        QVERIFY(m_db.connection->prepare("BEGIN")->execute() == nullptr);
    m_check.stopWhen([pid](WorkStage, qint64) { return pgtest::sleeping(pid); });
    QVERIFY_THROWS_EXCEPTION(EStopped, select(sql));
    m_check.reset();
    m_db.statements.clear();
    // A failure in the user's transaction aborts it, as any failure would.
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), inTransaction ? PQTRANS_INERROR : PQTRANS_IDLE);
    if (inTransaction)
        QVERIFY(m_db.connection->prepare("ROLLBACK")->execute() == nullptr);
    QCOMPARE(integer("SELECT CAST(sum(n) AS integer) FROM stop_items"), 3);
}

void tst_pgstop::readingStoppedBetweenRowsThenContinued_data()
{
    // Ctrl+End reads a batch of rows into the spool, then moves the server's
    // cursor over the rest in steps: a stop in either.
    QTest::addColumn<qint64>("stopAt");
    QTest::newRow("reading the batch") << qint64(5000);
    QTest::newRow("moving to the end") << qint64(200000);
}

void tst_pgstop::readingStoppedBetweenRowsThenContinued()
{
    QFETCH(qint64, stopAt);
    // Regression: a Ctrl+End stopped part-way froze the window until the
    // whole result was read; read on, it must give each row once.
    constexpr qint64 total = 300000;
    QCOMPARE(pgtest::exec("shop", "DROP SEQUENCE IF EXISTS stop_seq; CREATE SEQUENCE stop_seq"), QString());
    auto cursor = select("SELECT n, nextval('stop_seq') AS v FROM generate_series(1, " + QByteArray::number(total) +
                         ") AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    m_check.stopAtRows(stopAt);
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(5, rows));
    const qint64 readWhenStopped = cursor->rowsReadFromEngine();
    QVERIFY2(readWhenStopped >= std::min<qint64>(stopAt, 10000) && readWhenStopped < total,
             qPrintable(QString::number(readWhenStopped)));
    QVERIFY(pgtest::value("shop", "SELECT last_value FROM stop_seq").toLongLong() >= stopAt);
    QVERIFY(m_check.asked(WorkStage::Reading));
    m_check.reset();

    rows.clear();
    QCOMPARE(cursor->fetchLast(2, rows), total - 2);
    QVERIFY(cursor->rowsReadFromEngine() < total);   // the rest stays on the server
    rows.clear();
    QCOMPARE(cursor->fetch(0, int(total), rows), int(total));
    qint64 misplaced = 0;
    for (qint64 i = 0; i < total; ++i)
        if (rows[size_t(i)].at(0).integer != i + 1 || rows[size_t(i)].at(1).integer != i + 1)
            ++misplaced;
    QCOMPARE(misplaced, 0);
    cursor.reset();
    m_db.statements.clear();
    QCOMPARE(integer("SELECT last_value FROM stop_seq"), total);
}

void tst_pgstop::stopWhileMovingToTheEnd_data()
{
    // Rows the server makes slowly, 16 to a step of the move to the end: a
    // step that ends within half a second is let end, and the move goes on
    // later from there; a longer one is cancelled, and the result fails.
    QTest::addColumn<QByteArray>("sleep");   // seconds a row
    QTest::addColumn<bool>("stepEnds");
    QTest::newRow("the step ends within the wait") << QByteArray("0.02") << true;
    QTest::newRow("the step outlasts the wait") << QByteArray("0.05") << false;
}

void tst_pgstop::stopWhileMovingToTheEnd()
{
    QFETCH(QByteArray, sleep);
    QFETCH(bool, stepEnds);
    constexpr int total = 120;
    QCOMPARE(pgtest::exec("shop", "DROP SEQUENCE IF EXISTS stop_seq; CREATE SEQUENCE stop_seq"), QString());
    // 200 kB rows: the batch read before the move is 5 rows (a quarter of the
    // server's 4 MB work_mem).
    auto cursor = select("SELECT n, nextval('stop_seq') AS v, CAST(pg_sleep(" + sleep
                         + ") AS text) AS slept, repeat('x', 200000) AS pad FROM generate_series(1, "
                         + QByteArray::number(total) + ") AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 5, rows), 5);
    m_check.stopWhileAwaitingAtRows(10);   // the first step of the move, after the batch
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(3, rows));
    m_check.reset();
    rows.clear();
    if (!stepEnds) {
        try {
            cursor->fetchLast(3, rows);
            QFAIL("the result read on after its step was cancelled");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.Message().startsWith(EStopped::StoppedText()), qPrintable(e.Message()));
        }
        cursor.reset();
        m_db.statements.clear();
        QCOMPARE(integer("SELECT 42"), 42);
        return;
    }
    QCOMPARE(cursor->fetchLast(3, rows), total - 3);
    rows.clear();
    QCOMPARE(cursor->fetch(0, total, rows), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(rows[size_t(i)].at(1).integer, i + 1);
    QCOMPARE(pgtest::value("shop", "SELECT last_value FROM stop_seq"), QString::number(total));
}

void tst_pgstop::jumpStoppedThenContinued_data()
{
    QTest::addColumn<qint64>("place");
    QTest::newRow("far back") << qint64(600000);
    QTest::newRow("near the end") << qint64(998000);
    QTest::newRow("near the start") << qint64(3000);
}

void tst_pgstop::jumpStoppedThenContinued()
{
    // Regression: a jump back from the end was one move on the server,
    // walking back row by row (a second for every 200,000 rows); a stop
    // cancelled it, and every later read past the spool failed.
    QFETCH(qint64, place);
    constexpr qint64 total = 1000000;
    QCOMPARE(pgtest::exec("shop", "DROP SEQUENCE IF EXISTS stop_seq; CREATE SEQUENCE stop_seq"), QString());
    auto cursor = select("SELECT n, nextval('stop_seq') AS v FROM generate_series(1, 1000000) AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetchLast(3, rows), total - 3);
    m_check.stopAtAsk(2);   // once the first command of the jump is under way
    rows.clear();
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetch(place, 3, rows));
    QVERIFY(rows.empty());
    m_check.reset();
    QCOMPARE(cursor->fetch(place, 3, rows), 3);
    QCOMPARE(firstIntegers(rows), QStringLiteral("%1,%2,%3").arg(place + 1).arg(place + 2).arg(place + 3));
    // Each row made once, wherever it was read from.
    QCOMPARE(rows.at(2).at(1).integer, place + 3);
    rows.clear();
    QCOMPARE(cursor->fetch(total - 2, 5, rows), 2);
    QCOMPARE(firstIntegers(rows), QStringLiteral("999999,1000000"));
    cursor.reset();
    m_db.statements.clear();
    QCOMPARE(integer("SELECT last_value FROM stop_seq"), total);
}

void tst_pgstop::closingAResultWhoseRowsAreUnderWay()
{
    // The rest of a FETCH a stop left under way is taken before the cursor
    // closes: the next statement finds the connection ready. Rows of about
    // 200 bytes make a FETCH of some 5,000 rows (a quarter of the server's
    // work_mem); stopped at 3,500, the rest under way is over a thousand rows,
    // which closing takes.
    auto cursor = select("SELECT n, repeat('x', 200) AS pad FROM generate_series(1, 300000) AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    m_check.stopAtRows(3500);
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(5, rows));
    QVERIFY(m_db.connection->link()->pending());
    m_check.reset();
    cursor.reset();
    m_db.statements.clear();
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_IDLE);
    QCOMPARE(integer("SELECT 42"), 42);
}

void tst_pgstop::nextStatementEndsRowsUnderWay()
{
    // The connection's next command first ends the FETCH a stop left under
    // way: its rows are kept for the result, or the result fails; no row is
    // lost or read twice, and the command runs.
    constexpr int total = 20000;
    auto cursor = select("SELECT n, repeat('x', 2000) FROM generate_series(1, 20000) AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    m_check.stopAtRows(500);
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(1, rows));
    QVERIFY(m_db.connection->link()->pending());
    m_check.reset();
    QCOMPARE(integer("SELECT 42"), 42);
    QVERIFY(!m_db.connection->link()->pending());
    rows.clear();
    try {
        QCOMPARE(cursor->fetchLast(1, rows), total - 1);
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().startsWith(EStopped::StoppedText()), qPrintable(e.Message()));
        return;   // given up: the rows it had stay readable
    }
    rows.clear();
    QCOMPARE(cursor->fetch(0, total, rows), total);
    int misplaced = 0;
    for (int i = 0; i < total; ++i)
        if (rows[size_t(i)].at(0).integer != i + 1)
            ++misplaced;
    QCOMPARE(misplaced, 0);
}

void tst_pgstop::silentServerConnect_data()
{
    QTest::addColumn<QByteArray>("timeout");   // PGCONNECT_TIMEOUT
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stopped") << QByteArray() << true;
    QTest::newRow("libpq's connect_timeout") << QByteArray("2") << false;
}

void tst_pgstop::silentServerConnect()
{
    QFETCH(QByteArray, timeout);
    QFETCH(bool, stopped);
    SilentPort silent;
    QVERIFY(silent.port() > 0);
    const QByteArray port = qgetenv("PGPORT");
    qputenv("PGPORT", QByteArray::number(silent.port()));
    if (!timeout.isEmpty())
        qputenv("PGCONNECT_TIMEOUT", timeout);
    if (stopped)
        m_check.stopAfter(300);
    QString outcome;
    try {
        const DatabaseLogin login = pgtest::login();
        m_db.engine.connectAlias(QStringLiteral("shop"), &login);
        outcome = QStringLiteral("connected");
    } catch (const EStopped&) {
        outcome = QStringLiteral("stopped");
    } catch (const EDBEngineError& e) {
        outcome = e.Message();
    }
    qputenv("PGPORT", port);
    qunsetenv("PGCONNECT_TIMEOUT");
    if (stopped) {
        QCOMPARE(outcome, QStringLiteral("stopped"));
        QVERIFY(m_check.asked(WorkStage::Connecting));
    } else {
        QVERIFY2(outcome.contains(QStringLiteral("timeout expired")), qPrintable(outcome));
        QVERIFY(outcome.contains(QStringLiteral("SQLSTATE 08001")));
    }
}

void tst_pgstop::stoppedBackendWhileReading()
{
    // Regression: with the backend stopped, a move waited for its rows
    // forever and so did closing the result.
    const qint64 pid = integer("SELECT pg_backend_pid()");
    auto cursor = select("SELECT n, repeat('x', 200) FROM generate_series(1, 2000000) AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    pgtest::StoppedBackend backend(pid);
    QVERIFY(backend.stopped());
    m_check.stopAfter(300);
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(5, rows));
    // Closing waits for the server for as long as no stop is asked.
    cursor.reset();
    QVERIFY(!m_db.connection->usable());
    m_check.reset();
    m_db.close();
}

void tst_pgstop::stoppedBackendWhileRunning()
{
    // A cancel the stopped backend cannot answer: the connection is let go,
    // and the next run connects again.
    const qint64 pid = integer("SELECT pg_backend_pid()");
    m_db.statements.clear();
    pgtest::StoppedBackend backend(pid);
    QVERIFY(backend.stopped());
    m_check.stopAfter(300);
    QVERIFY_THROWS_EXCEPTION(EStopped, select("SELECT 1"));
    QVERIFY(!m_db.connection->usable());
    m_check.reset();
    m_db.close();
}

void tst_pgstop::slowCloseKeepsTheTransaction()
{
    // Regression: a close the server answered after a quarter of a second
    // let the connection go, and the user's transaction with it; the COMMIT
    // that followed, on a new connection, said nothing.
    const qint64 pid = integer("SELECT pg_backend_pid()");
    m_db.statements.clear();
    QCOMPARE(pgtest::exec("shop", "DELETE FROM stop_items"), QString());
    m_db.statements.push_back(m_db.connection->prepare("BEGIN"));
    QVERIFY(!m_db.statements.back()->execute());
    m_db.statements.push_back(m_db.connection->prepare("INSERT INTO stop_items VALUES (42)"));
    QVERIFY(!m_db.statements.back()->execute());
    auto cursor = select("SELECT g FROM generate_series(1, 100000) AS g");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 20, rows), 20);
    pgtest::StoppedBackend backend(pid);
    QVERIFY(backend.stopped());
    std::thread answer([&backend] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        backend.resume();
    });
    cursor.reset();   // waits for the server's answer
    answer.join();
    QVERIFY(m_db.connection->usable());
    m_db.statements.push_back(m_db.connection->prepare("COMMIT"));
    QVERIFY(!m_db.statements.back()->execute());
    QCOMPARE(integer("SELECT pg_backend_pid()"), pid);
    QCOMPARE(pgtest::value("shop", "SELECT count(*) FROM stop_items WHERE n = 42"), QStringLiteral("1"));
}

void tst_pgstop::lateCancelSparesTheNextStatement_data()
{
    // When the postmaster, held, takes the stop's cancel request: after the
    // statement has ended, while the clean-up still waits for it; or only
    // once the clean-up has let the connection go.
    QTest::addColumn<bool>("takenDuringCleanUp");
    QTest::newRow("taken while the clean-up waits for it") << true;
    QTest::newRow("not taken in time: the connection is let go") << false;
}

void tst_pgstop::lateCancelSparesTheNextStatement()
{
    // Regression: a stop whose cancel request reached the server only after
    // the command it was sent for had ended cancelled the next statement,
    // which failed with "canceling statement due to user request" though no
    // one had stopped it.
    QFETCH(bool, takenDuringCleanUp);
    const qint64 pid = integer("SELECT pg_backend_pid()");
    m_db.statements.clear();
    pgtest::Session monitor("shop");   // opened before the postmaster is held
    QVERIFY(monitor.ok());
    pgtest::StoppedBackend postmaster(pgtest::postmasterPid());
    QVERIFY(postmaster.stopped());
    m_check.stopWhen([&monitor, pid](WorkStage, qint64) { return monitor.backendWait(pid) == QStringLiteral("PgSleep"); });
    if (takenDuringCleanUp)
        m_check.atEachPaint([&] {
            if (!m_check.stopped() || monitor.backendWait(pid) != QStringLiteral("idle"))
                return false;
            postmaster.resume();   // the statement has ended; the request is taken now
            return true;
        });
    std::vector<Row> rows;
    try {
        select("SELECT pg_sleep(0.15)")->fetch(0, 1, rows);   // ends before the request is taken
    } catch (const EStopped&) {
    }
    const bool stopped = m_check.stopped();
    postmaster.resume();
    m_check.reset();
    m_db.statements.clear();
    QVERIFY(stopped);
    QString failure;
    try {
        if (!m_db.connection->usable())
            m_db.connect();
        rows.clear();
        select("SELECT 2 FROM pg_sleep(1)")->fetch(0, 1, rows);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    QCOMPARE(failure, QString());
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0][0].integer, 2);
}

QTEST_GUILESS_MAIN(tst_pgstop)
#include "tst_pgstop.moc"
