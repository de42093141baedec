// The MariaDB engine across what lies between it and the server: TLS (Esc
// heard while a statement runs, an unfinished result closed without reading
// it whole, a server that does not encrypt refused when TLS is demanded), a
// server that stops answering while a result is open, and the desktop's time
// zone for the session's TIMESTAMP values.
#include "mariashop.h"

#include "engine/mariadb/connect.h"
#include "engine/mariadb/connection.h"
#include "engine/mariadb/error.h"
#include "engine/mariadb/link.h"
#include "tests/support/faults/heldrelay.h"
#include "tests/support/faults/silentport.h"
#include "tests/support/scriptedcheck.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <ctime>
#include <poll.h>

namespace {

// Whether a piece of work kept to the stop's cap, judged by the paces it
// waited (each question or paint is one wait of at most a pace on the
// socket) rather than by the clock: a loaded machine makes each pace longer,
// never more of them, while work that ran past its cap (three caps one after
// the other, or no cap) waits many more. The time taken is a figure to read.
class CapWatch {
public:
    explicit CapWatch(const ScriptedCheck& check) : m_check(check) {}
    void start()
    {
        m_paces = m_check.asks() + m_check.paints();
        m_clock.start();
    }
    bool withinCap() const
    {
        return m_check.asks() + m_check.paints() - m_paces <= MariaLink::kStopCapMs / MariaLink::kPollMs + 8;
    }
    QString figures() const
    {
        return QStringLiteral("%1 paces in %2 ms")
            .arg(m_check.asks() + m_check.paints() - m_paces)
            .arg(m_clock.elapsed());
    }

private:
    const ScriptedCheck& m_check;
    qint64 m_paces = 0;
    QElapsedTimer m_clock;
};

// The test server's port, or through what stands in front of it.
MariaTarget shopTarget(int port, bool tls)
{
    MariaTarget target;
    target.host = "127.0.0.1";
    target.port = unsigned(port);
    target.database = "shop";
    target.user = "velmora";
    target.password = qgetenv("VELMORA_TEST_MARIADB_PASSWORD");
    target.hasPassword = true;
    if (tls) {
        target.sslCa = qgetenv("VELMORA_TEST_MARIADB_CA");
        target.sslVerify = true;
    }
    return target;
}

int serverPort()
{
    return qEnvironmentVariableIntValue("VELMORA_TEST_MARIADB_PORT");
}

qint64 integer(Connection& connection, const QByteArray& sql)
{
    const std::unique_ptr<Statement> statement = connection.prepare(sql);
    std::vector<Row> rows;
    statement->execute()->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

QString text(Connection& connection, const QByteArray& sql)
{
    const std::unique_ptr<Statement> statement = connection.prepare(sql);
    std::vector<Row> rows;
    statement->execute()->fetch(0, 1, rows);
    return shown(rows.at(0).at(0));
}

// Says stop from the first question at which due() holds; every question
// goes on to check (which counts them).
class StopWhen : public WorkCheck {
public:
    StopWhen(ScriptedCheck& check, std::function<bool()> due) : m_check(check), m_due(std::move(due)) {}
    bool keepGoing(WorkStage stage, qint64 rows) override
    {
        m_stopped = m_stopped || m_due();
        return m_check.keepGoing(stage, rows) && !m_stopped;
    }
    void letPaint(WorkStage stage, qint64 rows) override { m_check.letPaint(stage, rows); }
    // Never stops from now on.
    void disarm()
    {
        m_due = [] { return false; };
        m_stopped = false;
    }

private:
    ScriptedCheck& m_check;
    std::function<bool()> m_due;
    bool m_stopped = false;
};

// The desktop's zone for the rest of the process.
void setDesktopZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    ::tzset();
}

}  // namespace

class tst_marianet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!mariatest::missing().isEmpty())
            QFAIL(qPrintable(mariatest::missing()));
        m_db.engine.workCheck = &m_check;
    }
    void cleanup()
    {
        m_check.reset();
        m_db.close();
    }

    void tlsIsUsed();
    void tlsStatementStopped();
    void tlsUnfinishedResultClosed();
    void silentServerWhileClosing_data();
    void silentServerWhileClosing();
    void silentServerAtEveryStage_data();
    void silentServerAtEveryStage();
    void forcedTlsRefusesAPlainServer();
    void forcedTlsTakesAnEncryptingServer();
    void connectStoppedSaysSo();
    void openResultIsNoGoodbye();
    void connectTimeoutKept();
    void timestampsInTheDesktopZone_data();
    void timestampsInTheDesktopZone();

private:
    ScriptedCheck m_check;
    MariaShop m_db;
};

void tst_marianet::tlsIsUsed()
{
    m_db.connect(QStringLiteral("velmora_maria_tls"));
    const QString cipher = text(*m_db.connection, "SELECT variable_value FROM information_schema.session_status "
                                                  "WHERE variable_name = 'Ssl_cipher'");
    QVERIFY2(cipher.size() > QStringLiteral("text ").size(), qPrintable(cipher));
}

void tst_marianet::tlsStatementStopped()
{
    // Regression: over TLS the library read the answer with blocking reads:
    // the statement ran its whole time, the work check was never asked and
    // Esc was not heard.
    // Esc once the server says the statement sleeps, as seen from a
    // connection of the test's own.
    MariaShop onlooker;
    onlooker.connect();
    qint64 id = -1;   // the engine's connection, once known
    StopWhen sleeping(m_check, [&] {
        if (id < 0)
            return false;
        const bool asleep = integer(*onlooker.connection, "SELECT count(*) FROM information_schema.processlist "
                                                          "WHERE state = 'User sleep' AND id = "
                                                              + QByteArray::number(id))
                            == 1;
        onlooker.statements.clear();
        return asleep;
    });
    m_db.engine.workCheck = &sleeping;
    m_db.connect(QStringLiteral("velmora_maria_tls"));
    const qint64 connectionId = integer(*m_db.connection, "SELECT CONNECTION_ID()");
    const std::unique_ptr<Statement> statement = m_db.connection->prepare("SELECT sleep(60), 1");
    id = connectionId;
    try {
        statement->execute();
        QFAIL("not stopped");
    } catch (const EStopped& e) {
        QVERIFY2(e.Message().contains("Query execution was interrupted"), qPrintable(e.Message()));
    }
    QVERIFY(m_check.asks() >= 1);   // asked while the statement ran
    sleeping.disarm();
    m_check.reset();
    QVERIFY(m_db.connection->usable());
    QCOMPARE(integer(*m_db.connection, "SELECT 5"), 5);
    m_db.close();
    m_db.engine.workCheck = &m_check;
}

void tst_marianet::tlsUnfinishedResultClosed()
{
    // Regression: closing an unfinished result over TLS read the whole
    // result inside the library, blocked; the next statement waited for it.
    m_db.connect(QStringLiteral("velmora_maria_tls"));
    std::unique_ptr<Cursor> cursor =
        m_db.select("SELECT a.seq, b.seq FROM seq_1_to_100000 a, seq_1_to_100000 b");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    m_check.reset();
    cursor.reset();
    m_db.statements.clear();
    QVERIFY(m_check.paints() > 0);   // it drained the rest, then stopped the server, painting
    QVERIFY(m_db.connection->usable());
    QCOMPARE(integer(*m_db.connection, "SELECT 6"), 6);
}

void tst_marianet::silentServerWhileClosing_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void tst_marianet::silentServerWhileClosing()
{
    // Regression: a result closed while the server had stopped answering
    // took the drain, then the stop's own connect, then the wait for the
    // stop's answer, each with its own cap: over a second in all.
    QFETCH(bool, tls);
    HeldRelay relay(serverPort());
    QVERIFY(relay.port() > 0);
    const MariaTarget target = shopTarget(relay.port(), tls);
    auto link = std::make_shared<MariaLink>(mariaConnect(target, m_check, QStringLiteral("relay")), target,
                                            QStringLiteral("relay"), nullptr, m_check);
    MariaConnection connection(link);
    const std::unique_ptr<Statement> statement = connection.prepare("SELECT seq FROM seq_1_to_50000000");
    std::unique_ptr<Cursor> cursor = statement->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    relay.hold();
    CapWatch watch(m_check);
    watch.start();
    cursor.reset();
    qInfo("closed in %s", qPrintable(watch.figures()));
    QVERIFY2(watch.withinCap(), qPrintable(watch.figures()));
    QVERIFY(!connection.usable());
    relay.release();
}

void tst_marianet::silentServerAtEveryStage_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("tls");
    for (const char* stage : {"connect", "statement", "read", "exit"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, plain").arg(QLatin1String(stage))))
            << QString::fromLatin1(stage) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, TLS").arg(QLatin1String(stage)))) << QString::fromLatin1(stage)
                                                                                          << true;
    }
}

void tst_marianet::silentServerAtEveryStage()
{
    // A server that stops answering: Esc ends the work within the stop's
    // cap at every stage, and the program's end does not wait for it.
    QFETCH(QString, stage);
    QFETCH(bool, tls);
    HeldRelay relay(serverPort());
    QVERIFY(relay.port() > 0);
    const MariaTarget target = shopTarget(relay.port(), tls);
    CapWatch clock(m_check);
    if (stage == QLatin1String("connect")) {
        relay.hold();
        m_check.stopAtAsk(3);
        clock.start();
        QVERIFY_THROWS_EXCEPTION(EStopped, mariaConnect(target, m_check, QStringLiteral("held")));
        QVERIFY2(clock.withinCap(), qPrintable(clock.figures()));
        relay.release();
        return;
    }
    auto link = std::make_shared<MariaLink>(mariaConnect(target, m_check, QStringLiteral("held")), target,
                                            QStringLiteral("held"), nullptr, m_check);
    auto connection = std::make_unique<MariaConnection>(link);
    if (stage == QLatin1String("statement")) {
        const std::unique_ptr<Statement> statement = connection->prepare("SELECT 1");
        relay.hold();
        m_check.stopAtAsk(3);
        clock.start();
        QVERIFY_THROWS_EXCEPTION(EStopped, statement->execute());
        QVERIFY2(clock.withinCap(), qPrintable(clock.figures()));
        QVERIFY(!connection->usable());   // let go: the next statement connects anew
    } else if (stage == QLatin1String("read")) {
        const std::unique_ptr<Statement> statement = connection->prepare("SELECT seq FROM seq_1_to_50000000");
        std::unique_ptr<Cursor> cursor = statement->execute();
        std::vector<Row> rows;
        QCOMPARE(cursor->fetch(0, 10, rows), 10);
        relay.hold();
        // The rows already on their way are read; then the wait for more is stopped.
        m_check.stopAtAsk(3);
        clock.start();
        QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(1, rows));
        QVERIFY2(clock.withinCap(), qPrintable(clock.figures()));
        m_check.reset();
        QVERIFY(cursor->rowsReadFromEngine() >= 10);
        clock.start();
        cursor.reset();   // closed within the cap, the connection let go
        QVERIFY2(clock.withinCap(), qPrintable(clock.figures()));
    } else {
        relay.hold();
        clock.start();
    }
    connection.reset();
    link.reset();   // the program's end: the goodbye is one packet into the socket's buffer
    QVERIFY2(clock.withinCap(), qPrintable(clock.figures()));
    relay.release();
}

void tst_marianet::forcedTlsRefusesAPlainServer()
{
    // Regression: the library's own demand for TLS connected to a server
    // started with --skip-ssl, unencrypted, and said nothing.
    try {
        m_db.connect(QStringLiteral("velmora_maria_plain"));
        QFAIL("connected without TLS");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.ErrorCode(), kMariaTlsFailure);
        QVERIFY2(e.Message().contains("The server does not encrypt the connection, and the data source asks for TLS "
                                      "(ForceTLS = 1)"),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains("velmora_maria_plain"), qPrintable(e.Message()));
    }
}

void tst_marianet::forcedTlsTakesAnEncryptingServer()
{
    MariaTarget target = shopTarget(serverPort(), true);
    target.sslVerify = false;
    target.forceTls = true;
    auto link = std::make_shared<MariaLink>(mariaConnect(target, m_check, QStringLiteral("forced")), target,
                                            QStringLiteral("forced"), nullptr, m_check);
    MariaConnection connection(link);
    QCOMPARE(integer(connection, "SELECT 7"), 7);
}

void tst_marianet::connectStoppedSaysSo()
{
    // Regression: a stopped connect was told as a statement the server
    // interrupted: "Error 1317 (SQLSTATE 70100)".
    HeldRelay relay(serverPort());
    QVERIFY(relay.port() > 0);
    relay.hold();
    m_check.stopAtAsk(2);
    try {
        mariaConnect(shopTarget(relay.port(), false), m_check, QStringLiteral("held"));
        QFAIL("not stopped");
    } catch (const EStopped& e) {
        QVERIFY2(!e.Message().contains("1317") && !e.Message().contains("70100"), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains("Connecting to the database of alias \"held\" was stopped"),
                 qPrintable(e.Message()));
        QCOMPARE(e.ErrorCode(), EDBEngineError::SqlStateCode("08001"));
    }
    relay.release();
}

void tst_marianet::openResultIsNoGoodbye()
{
    // Regression: asked whether it was usable while a result was open, the
    // connection took the rows waiting on its socket for the server's
    // goodbye, and the next statement said the session had ended.
    m_db.connect();
    std::unique_ptr<Cursor> cursor = m_db.select("SELECT seq FROM seq_1_to_5000000");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    // The server's next rows reach the socket.
    pollfd next{m_db.connection->link()->socket(), POLLIN, 0};
    QCOMPARE(::poll(&next, 1, 60000), 1);
    QVERIFY(m_db.connection->usable());
    QCOMPARE(integer(*m_db.connection, "SELECT 8"), 8);
}

void tst_marianet::connectTimeoutKept()
{
    // The library's own timeout (ConnectTimeout) ends a connect to a server
    // that never answers, however often the wait tries the socket again.
    SilentPort silent;
    QVERIFY(silent.port() > 0);
    MariaTarget target = shopTarget(silent.port(), false);
    target.connectTimeout = 1;
    try {
        mariaConnect(target, WorkCheck::never(), QStringLiteral("silent"));
        QFAIL("connected to a port that never answers");
    } catch (const EStopped&) {
        QFAIL("no one stopped it");
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().contains("silent"), qPrintable(e.Message()));
    }
}

void tst_marianet::timestampsInTheDesktopZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("instant");   // seconds since the epoch
    // Pacific/Auckland is known to the test server by name; Asia/Kolkata is
    // not, and goes by its offset (it keeps one all year).
    QTest::newRow("named, summer") << QByteArray("Pacific/Auckland") << qint64(1799150400);   // 2027-01-05 12:00Z
    QTest::newRow("named, winter") << QByteArray("Pacific/Auckland") << qint64(1815220800);   // 2027-07-10 12:00Z
    QTest::newRow("by offset") << QByteArray("Asia/Kolkata") << qint64(1799150400);
    QTest::newRow("UTC") << QByteArray("UTC") << qint64(1799150400);
}

void tst_marianet::timestampsInTheDesktopZone()
{
    // Regression: a TIMESTAMP showed in the server session's zone, while
    // PostgreSQL's timestamptz showed in the desktop's: hours apart.
    QFETCH(QByteArray, zone);
    QFETCH(qint64, instant);
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(instant, Qt::UTC);
    m_db.connect();
    QCOMPARE(m_db.exec("SET time_zone = '+00:00'"), QString());
    QCOMPARE(m_db.exec("CREATE TABLE IF NOT EXISTS zone_moments (id INT PRIMARY KEY, at TIMESTAMP NULL)"), QString());
    QCOMPARE(m_db.exec("REPLACE INTO zone_moments VALUES (1, '"
                       + moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + "')"),
             QString());
    m_db.close();

    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray before = qgetenv("TZ");
    setDesktopZone(zone);
    const QString expected =
        QStringLiteral("text ") + moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString stored;
    try {
        m_db.connect();
        stored = text(*m_db.connection, "SELECT at FROM zone_moments WHERE id = 1");
    } catch (const Exception& e) {
        stored = e.Message();
    }
    if (hadZone)
        setDesktopZone(before);
    else {
        qunsetenv("TZ");
        ::tzset();
    }
    QCOMPARE(stored, expected);
}

QTEST_GUILESS_MAIN(tst_marianet)
#include "tst_marianet.moc"
