// The PostgreSQL driver behind a connection pooler: pgbouncer pooling
// transactions of the test server's database shop over two server
// connections (service velmora_pooled), and pgpool-II keeping each client's
// server connection (service velmora_pgpool), both started by
// scripts/pg-test-server.sh.
#include "engine/engineerror.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "engine/postgres/link.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"
#include "tests/support/scriptedcheck.h"

#include <QTest>
#include <functional>
#include <utility>

namespace {

// The scripted check, which once a stop has been asked runs afterStop at the
// first paint of the wait that follows: what happens meanwhile elsewhere.
// Once a stop has been asked, Esc is pressed again as soon as letGoWhen holds.
class HookedCheck : public ScriptedCheck {
public:
    std::function<void()> afterStop;
    std::function<bool()> letGoWhen;
    bool letGo() override { return ScriptedCheck::letGo() || (stopped() && letGoWhen && letGoWhen()); }
    void letPaint(WorkStage stage, qint64 rows) override
    {
        ScriptedCheck::letPaint(stage, rows);
        if (stopped() && afterStop)
            std::exchange(afterStop, nullptr)();
    }
};

// A connection of its own through the pooler, with the results it holds open.
struct Pooled {
    HookedCheck check;
    PgEngine engine;
    std::unique_ptr<PgConnection> connection;
    std::vector<std::unique_ptr<Statement>> statements;
    std::vector<std::unique_ptr<Cursor>> cursors;

    explicit Pooled(const char* service = "velmora_pooled")
    {
        engine.workCheck = &check;
        const DatabaseLogin login = pgtest::login();
        connection = engine.connectAlias(QString::fromLatin1(service), &login);
    }
    qint64 integer(const QByteArray& sql)
    {
        statements.push_back(connection->prepare(sql));
        std::vector<Row> rows;
        statements.back()->execute()->fetch(0, 1, rows);
        return rows.at(0).at(0).integer;
    }
    ~Pooled()
    {
        cursors.clear();
        statements.clear();
    }
    // A result read part-way: its transaction holds one of the pooler's
    // server connections until it ends.
    void holdAResult()
    {
        statements.push_back(connection->prepare("SELECT g FROM generate_series(1, 100000) AS g"));
        cursors.push_back(statements.back()->execute());
        std::vector<Row> rows;
        cursors.back()->fetch(0, 10, rows);
    }
};

}  // namespace

class tst_pgpooled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void resultsThroughThePooler();
    void linkKnowsThePooler();
    void stopWhileWaitingForAFreeServer_data();
    void stopWhileWaitingForAFreeServer();
    void stopThroughPgpoolKeepsTheSession_data();
    void stopThroughPgpoolKeepsTheSession();
};

void tst_pgpooled::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
}

void tst_pgpooled::resultsThroughThePooler()
{
    // A result in transaction pooling: its cursor lives in its transaction,
    // which keeps one server connection until the result ends.
    Pooled pooled;
    pooled.statements.push_back(pooled.connection->prepare("SELECT g FROM generate_series(1, 300000) AS g"));
    auto cursor = pooled.statements.back()->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 3, rows), 3);
    rows.clear();
    QCOMPARE(cursor->fetchLast(2, rows), 299998);
    QCOMPARE(firstIntegers(rows), QStringLiteral("299999,300000"));
}

void tst_pgpooled::linkKnowsThePooler()
{
    Pooled pooled;
    QVERIFY(pooled.connection->link()->pooled());
    PgShop direct;
    direct.connect();
    QVERIFY(!direct.connection->link()->pooled());
}

void tst_pgpooled::stopWhileWaitingForAFreeServer_data()
{
    QTest::addColumn<bool>("serverFreed");
    QTest::addColumn<int>("letGoAtPaint");   // Esc again at the nth paint of the wait; 0: never
    QTest::newRow("a server connection comes free") << true << 0;
    QTest::newRow("none comes free") << false << 0;
    QTest::newRow("none comes free, Esc again") << false << 5;
}

void tst_pgpooled::stopWhileWaitingForAFreeServer()
{
    // Both server connections are held by open results; a third connection's
    // statement waits in the pooler, which drops a cancel for it. The stop
    // used to give the pooler 150 ms, then close the connection and blame
    // the server ("The server did not answer the stop in time").
    QFETCH(bool, serverFreed);
    QFETCH(int, letGoAtPaint);
    Pooled first, second;
    first.holdAResult();
    second.holdAResult();
    Pooled third;
    if (serverFreed)
        third.check.afterStop = [&first] { first.cursors.clear(); };
    third.check.stopAtAsk(3);
    if (letGoAtPaint > 0)
        third.check.letGoAtPaint(letGoAtPaint);
    try {
        third.statements.push_back(third.connection->prepare("SELECT 1"));
        QFAIL("not stopped");
    } catch (const EStopped& stopped) {
        if (letGoAtPaint > 0) {
            QVERIFY2(stopped.Message().contains(QStringLiteral("not waited for")), qPrintable(stopped.Message()));
            QCOMPARE(third.check.paints(), qint64(letGoAtPaint));   // no paint more: the wait ended there
        } else if (!serverFreed) {
            QVERIFY2(stopped.Message().contains(QStringLiteral("connection pooler")), qPrintable(stopped.Message()));
            QVERIFY2(stopped.Message().contains(QStringLiteral("free server connection")),
                     qPrintable(stopped.Message()));
        }
    }
    QVERIFY(third.check.asked(WorkStage::AwaitingServer));   // the strip said what the wait was for
    QVERIFY(third.check.paints() > 0);   // the window painted while the pooler was given its time
    third.check.reset();
    if (serverFreed) {
        // The statement went to the server that came free, ending there as
        // it would have before the stop: the connection goes on.
        QVERIFY(third.connection->link()->handle() != nullptr);
        third.statements.push_back(third.connection->prepare("SELECT 2"));
        std::vector<Row> rows;
        QCOMPARE(third.statements.back()->execute()->fetch(0, 1, rows), 1);
        QCOMPARE(rows.at(0).at(0).integer, 2);
    } else {
        QVERIFY(third.connection->link()->handle() == nullptr);   // let go: the pooler sends nothing of it
    }
}

void tst_pgpooled::stopThroughPgpoolKeepsTheSession_data()
{
    QTest::addColumn<QByteArray>("sql");
    // Esc again once the backend has ended the statement, while the pooler
    // still holds the cancel request
    QTest::addColumn<bool>("escAgain");
    QTest::newRow("a statement") << QByteArray("SELECT pg_sleep(60)") << false;
    QTest::newRow("a statement's rows") << QByteArray("SELECT g FROM generate_series(1, 3) AS g "
                                                      "WHERE CAST(pg_sleep(60) AS text) IS NOT NULL")
                                        << false;
    QTest::newRow("Esc again") << QByteArray("SELECT pg_sleep(60)") << true;
}

void tst_pgpooled::stopThroughPgpoolKeepsTheSession()
{
    // pgpool-II holds a cancel request a while before it passes it on to the
    // server, and answers for the server's own backend. The stop used to
    // give up on the server's silence after 150 ms, and the next statement
    // said "The session on the server has ended".
    QFETCH(QByteArray, sql);
    QFETCH(bool, escAgain);
    Pooled pooled("velmora_pgpool");
    const qint64 pid = pooled.integer("SELECT pg_backend_pid()");
    pooled.statements.clear();
    pooled.check.stopWhen([pid](WorkStage, qint64) { return pgtest::sleeping(pid); });
    if (escAgain)
        pooled.check.letGoWhen = [pid] { return pgtest::backendState(pid).startsWith(QLatin1String("idle")); };
    try {
        pooled.statements.push_back(pooled.connection->prepare(sql));
        std::vector<Row> rows;
        pooled.statements.back()->execute()->fetch(0, 1, rows);
        QFAIL("not stopped");
    } catch (const EStopped& stopped) {
        if (escAgain) {
            QVERIFY2(stopped.Message().contains(QStringLiteral("not waited for")), qPrintable(stopped.Message()));
        } else {
            QVERIFY2(stopped.Message().contains(QStringLiteral("canceling statement due to user request")),
                     qPrintable(stopped.Message()));
            QVERIFY(pooled.check.paints() > 0);   // the window painted while the pooler held the stop
        }
    }
    pooled.statements.clear();
    pooled.check.reset();
    if (escAgain) {
        QVERIFY(pooled.connection->link()->handle() == nullptr);   // let go at once
        return;
    }
    QVERIFY(pooled.connection->usable());
    QCOMPARE(pooled.integer("SELECT pg_backend_pid()"), pid);   // the same session runs on
}

QTEST_GUILESS_MAIN(tst_pgpooled)
#include "tst_pgpooled.moc"
