// A server that stops answering, through psqlODBC, at every stage: a relay
// in front of the throwaway PostgreSQL server is held (it passes nothing
// either way, as a server that has gone silent), and Esc must end the work
// within the stop's cap, the call left to the link's thread; the program's
// end of a connection must not wait for the server either. Whether a stage
// kept to the cap is judged by the paces waited, not by the clock: a loaded
// machine makes each pace longer, never more of them.
#include "engine/engineerror.h"
#include "engine/odbc/connection.h"
#include "engine/odbc/engine.h"
#include "engine/odbc/link.h"
#include "core/timing.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"
#include "tests/support/faults/heldrelay.h"
#include "tests/support/scriptedcheck.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

const QString kHeld = QStringLiteral("velmora_odbc_held");

// Paces a stop may take: the cap, and the few questions before the stop.
constexpr qint64 kCapPaces = timing::kStopWithinMs / timing::kWorkPaceMs + 8;

}  // namespace

class tst_odbcsilent : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void silentAtEveryStage_data();
    void silentAtEveryStage();

private:
    qint64 paces() const { return m_check.asks() + m_check.paints(); }

    std::unique_ptr<HeldRelay> m_relay;
    std::unique_ptr<odbctest::Sources> m_sources;
    ScriptedCheck m_check;
    OdbcEngine m_engine;
};

void tst_odbcsilent::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    m_relay = std::make_unique<HeldRelay>(qEnvironmentVariableIntValue("PGPORT"));
    QVERIFY(m_relay->port() > 0);
    m_sources = std::make_unique<odbctest::Sources>(
        QStringLiteral("[%1]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%2\nDatabase=shop\n"
                       "UseDeclareFetch=1\nFetch=1000\n")
            .arg(kHeld)
            .arg(m_relay->port()));
    m_engine.workCheck = &m_check;
}

void tst_odbcsilent::cleanupTestCase()
{
    if (m_relay)
        m_relay->release();
    // The calls let go end once the server answers again.
    QTRY_COMPARE_WITH_TIMEOUT(OdbcLink::lettingGo(), 0, 60000);   // a guard, not a pace
}

void tst_odbcsilent::cleanup()
{
    m_relay->release();
    m_check.reset();
    // The calls let go end once the server answers again; the next row waits
    // for them, since psqlODBC's connect is not safe beside another (it sets
    // the process's locale, which ThreadSanitizer reports as a race).
    QTRY_COMPARE_WITH_TIMEOUT(OdbcLink::lettingGo(), 0, 60000);   // a guard, not a pace
}

void tst_odbcsilent::silentAtEveryStage_data()
{
    QTest::addColumn<QString>("stage");
    for (const char* stage : {"connect", "statement", "read", "close", "end"})
        QTest::newRow(stage) << QString::fromLatin1(stage);
}

void tst_odbcsilent::silentAtEveryStage()
{
    QFETCH(QString, stage);
    const DatabaseLogin login = pgtest::login();
    qint64 from = 0;
    QElapsedTimer clock;
    const auto heldFromHere = [&] {
        m_relay->hold();
        from = paces();
        clock.start();
    };
    const auto keptToTheCap = [&] {
        const qint64 waited = paces() - from;
        qInfo("%s: %lld paces in %lld ms", qPrintable(stage), waited, clock.elapsed());
        return waited <= kCapPaces;
    };

    if (stage == QLatin1String("connect")) {
        heldFromHere();
        m_check.stopAtAsk(3);
        QVERIFY_THROWS_EXCEPTION(EStopped, m_engine.connectSource(kHeld, &login));
        QVERIFY(keptToTheCap());
        return;
    }
    std::unique_ptr<OdbcConnection> connection = m_engine.connectSource(kHeld, &login);
    if (stage == QLatin1String("statement")) {
        const std::unique_ptr<Statement> statement = connection->prepare("SELECT 1");
        heldFromHere();
        m_check.stopAtAsk(3);
        QVERIFY_THROWS_EXCEPTION(EStopped, statement->execute());
        QVERIFY(keptToTheCap());
        QVERIFY(!connection->usable());   // let go: the next statement connects anew
    } else if (stage == QLatin1String("read") || stage == QLatin1String("close")) {
        const std::unique_ptr<Statement> statement =
            connection->prepare("SELECT n, repeat('x', 100) FROM generate_series(1, 5000000) AS n");
        std::unique_ptr<Cursor> cursor = statement->execute();
        std::vector<Row> rows;
        QCOMPARE(cursor->fetch(0, 10, rows), 10);
        if (stage == QLatin1String("read")) {
            heldFromHere();
            // The rows the driver holds are read; then its wait for more is stopped.
            m_check.stopAtAsk(3);
            QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(1, rows));
            QVERIFY(keptToTheCap());
            QVERIFY(cursor->rowsReadFromEngine() >= 10);
            m_check.reset();
        } else {
            heldFromHere();
        }
        from = paces();
        clock.start();
        cursor.reset();   // closed within the cap
        QVERIFY(keptToTheCap());
    } else {
        heldFromHere();
    }
    from = paces();
    clock.start();
    connection.reset();   // the program's end of the connection does not wait for the server
    QVERIFY(keptToTheCap());
}

QTEST_GUILESS_MAIN(tst_odbcsilent)
#include "tst_odbcsilent.moc"
