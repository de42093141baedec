// Stopping the ODBC engine's long work through psqlODBC on the throwaway
// server: the driver's calls run on the link's thread, so a statement the
// server carries out is cancelled (SQLCancel) and the connection goes on, a
// read stops between rows and keeps them, a connect is let go, and a driver
// whose database no longer answers never holds the caller.
#include "engine/engineerror.h"
#include "engine/odbc/connection.h"
#include "engine/odbc/engine.h"
#include "engine/odbc/link.h"
#include "core/codepage.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"
#include "tests/support/scriptedcheck.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

const QString kShop = QStringLiteral("velmora_odbc_shop");

}  // namespace

class tst_odbcstop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statementCancelledConnectionGoesOn();
    void readStoppedKeepsItsRowsAndGoesOn_data();
    void readStoppedKeepsItsRowsAndGoesOn();
    void connectStopped();
    void unansweredStopLetsTheConnectionGo();

private:
    std::unique_ptr<Cursor> select(const QByteArray& sql);
    qint64 integer(const QByteArray& sql);

    std::unique_ptr<odbctest::Sources> m_sources;
    // The check outlives the engine and every connection made through it.
    ScriptedCheck m_check;
    OdbcEngine m_engine;
    std::unique_ptr<OdbcConnection> m_connection;
    std::vector<std::unique_ptr<Statement>> m_statements;
};

void tst_odbcstop::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    m_sources = std::make_unique<odbctest::Sources>();
    m_engine.workCheck = &m_check;
}

// Calls let go end before the test does: the drivers' own finalizers run at
// exit, and must not run beside a thread still inside the driver.
void tst_odbcstop::cleanupTestCase()
{
    if (m_sources)
        m_sources->closeSilentPort();
    QTRY_COMPARE_WITH_TIMEOUT(OdbcLink::lettingGo(), 0, 60000);
}

void tst_odbcstop::init()
{
    m_check.reset();
    const DatabaseLogin login = pgtest::login();
    m_connection = m_engine.connectSource(kShop, &login);
}

void tst_odbcstop::cleanup()
{
    m_check.reset();
    m_statements.clear();
    m_connection.reset();
}

std::unique_ptr<Cursor> tst_odbcstop::select(const QByteArray& sql)
{
    m_statements.push_back(m_connection->prepare(sql));
    return m_statements.back()->execute();
}

qint64 tst_odbcstop::integer(const QByteArray& sql)
{
    std::vector<Row> rows;
    select(sql)->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_odbcstop::statementCancelledConnectionGoesOn()
{
    const qint64 pid = integer("SELECT pg_backend_pid()");
    QElapsedTimer clock;
    clock.start();
    m_check.stopWhen([pid](WorkStage, qint64) { return pgtest::sleeping(pid); });
    try {
        select("SELECT pg_sleep(60)");
        QFAIL("not stopped");
    } catch (const EStopped& e) {
        // The server's own answer to the cancel, through the driver.
        QVERIFY2(e.Message().contains(QStringLiteral("SQLSTATE 57014")), qPrintable(e.Message()));
    }
    QVERIFY2(clock.elapsed() < 30000, "the statement ran on");   // it was cancelled, not awaited
    QVERIFY(m_check.asked(WorkStage::Running));
    m_check.reset();
    QVERIFY(m_connection->usable());
    QCOMPARE(integer("SELECT 41 + 1"), 42);
}

void tst_odbcstop::readStoppedKeepsItsRowsAndGoesOn_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("bound arrays, a block a fetch")
        << QByteArray("SELECT n, CAST('row ' || n AS varchar(20)) FROM generate_series(1, 100000) AS n");
    QTest::newRow("text in pieces") << QByteArray("SELECT n, 'row ' || n FROM generate_series(1, 100000) AS n");
}

void tst_odbcstop::readStoppedKeepsItsRowsAndGoesOn()
{
    QFETCH(QByteArray, sql);
    const auto cursor = select(sql);
    std::vector<Row> rows;
    m_check.stopAtRows(3000);
    try {
        cursor->fetchLast(1, rows);
        QFAIL("not stopped");
    } catch (const EStopped&) {
    }
    QVERIFY(m_check.asked(WorkStage::Reading));
    const qint64 kept = cursor->rowsReadFromEngine();
    QVERIFY2(kept >= 3000 && kept < 100000, qPrintable(QString::number(kept)));
    m_check.reset();
    rows.clear();
    QCOMPARE(cursor->fetch(kept - 1, 1, rows), 1);
    QCOMPARE(rows.at(0).at(0).integer, kept);
    QCOMPARE(cursor->rowsReadFromEngine(), kept);   // a kept row: nothing read
    rows.clear();
    QCOMPARE(cursor->fetchLast(1, rows), 99999);
    QCOMPARE(QString::fromUtf8(rows.at(0).at(1).bytes), QStringLiteral("row 100000"));
}

// A connect to the local server used to end before the check was first
// asked on a fast machine; one to a server that never answers lasts until
// the stop.
void tst_odbcstop::connectStopped()
{
    m_check.stopAtAsk(1);
    const DatabaseLogin login = pgtest::login();
    QVERIFY_THROWS_EXCEPTION(EStopped, m_engine.connectSource(QStringLiteral("velmora_odbc_silent"), &login));
    QVERIFY(m_check.asked(WorkStage::Connecting));
    m_check.reset();
    const auto again = m_engine.connectSource(kShop, &login);
    QVERIFY(again->usable());
}

void tst_odbcstop::unansweredStopLetsTheConnectionGo()
{
    const qint64 pid = integer("SELECT pg_backend_pid()");
    QVERIFY(pid > 0);
    {
        pgtest::StoppedBackend stopped(pid);
        QVERIFY(stopped.stopped());
        m_check.stopAfter(200);
        try {
            select("SELECT 1");
            QFAIL("answered by a stopped backend");
        } catch (const EStopped& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("did not answer the stop")), qPrintable(e.Message()));
        }
        QVERIFY(!m_connection->usable());
        m_check.reset();
        try {
            select("SELECT 2");
            QFAIL("a statement on a connection given up");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("given up")), qPrintable(e.Message()));
        }
    }
    // Given up without waiting for the driver, whose call ends on its own.
    m_statements.clear();
    m_connection.reset();
    const DatabaseLogin login = pgtest::login();
    m_connection = m_engine.connectSource(kShop, &login);
    QCOMPARE(integer("SELECT 7"), 7);
}

QTEST_GUILESS_MAIN(tst_odbcstop)
#include "tst_odbcstop.moc"
