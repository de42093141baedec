// The PostgreSQL driver against a server across a network: the test server
// reached through a link that holds every byte 25 ms each way
// (tests/support/delaylink.h). The moves on the server's cursor are paced by
// the server's work, not by the link's delay: the end of a large result and
// a jump into it come in a few dozen round trips, counted at the link.
#include "engine/engineerror.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"
#include "tests/support/delaylink.h"

#include <QTest>

namespace {

// Stops the work once it has made more than a number of round trips over the
// link, so that a pace which crawls fails the test instead of outlasting it.
class RoundTripLimit : public WorkCheck {
public:
    explicit RoundTripLimit(const DelayLink& link) : m_link(link) {}
    void allow(qint64 roundTrips) { m_until = m_link.roundTrips() + roundTrips; }
    bool keepGoing(WorkStage, qint64) override { return m_until < 0 || m_link.roundTrips() <= m_until; }

private:
    const DelayLink& m_link;
    qint64 m_until = -1;
};

}  // namespace

class tst_pgdistant : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void endInAFewRoundTrips();
    void jumpInAFewRoundTrips();

private:
    std::unique_ptr<DelayLink> m_link;
    std::unique_ptr<RoundTripLimit> m_check;
    QByteArray m_port;
    PgShop m_db;
};

static constexpr qint64 kRows = 1000000;
// A step's round trips: the command and its answer. The first screen, the
// pace's growth from a few rows to the most a step passes, and the end.
static constexpr qint64 kMostRoundTrips = 40;

void tst_pgdistant::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    m_port = qgetenv("PGPORT");
    m_link = std::make_unique<DelayLink>(m_port.toInt(), 25);
    QVERIFY2(m_link->port() > 0, "the delay proxy did not start");
    m_check = std::make_unique<RoundTripLimit>(*m_link);
    m_db.engine.workCheck = m_check.get();
    // The database is reached by its name through the environment's port.
    qputenv("PGPORT", QByteArray::number(m_link->port()));
}

void tst_pgdistant::cleanupTestCase()
{
    m_db.close();
    qputenv("PGPORT", m_port);
}

void tst_pgdistant::init()
{
    m_db.connect();
}

void tst_pgdistant::cleanup()
{
    m_db.close();
}

void tst_pgdistant::endInAFewRoundTrips()
{
    // Through a 50 ms round trip the move to the end used to pass 16 rows a
    // step, 62,500 steps for this result, because it took the round trip for
    // the server's work.
    auto cursor = m_db.select("SELECT g FROM generate_series(1, " + QByteArray::number(kRows) + ") AS g");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 3, rows), 3);
    const qint64 before = m_link->roundTrips();
    m_check->allow(3 * kMostRoundTrips);
    rows.clear();
    try {
        QCOMPARE(cursor->fetchLast(3, rows), kRows - 3);
    } catch (const EStopped&) {
        QFAIL("not at the end after three times the round trips allowed");
    }
    const qint64 made = m_link->roundTrips() - before;
    qInfo("%lld round trips", made);
    QCOMPARE(firstIntegers(rows), QStringLiteral("999998,999999,1000000"));
    QVERIFY2(made <= kMostRoundTrips, qPrintable(QStringLiteral("%1 round trips").arg(made)));
    QVERIFY(cursor->rowsReadFromEngine() < kRows / 2);   // the rows passed stayed on the server
}

void tst_pgdistant::jumpInAFewRoundTrips()
{
    // From the end to the middle the cursor goes back to the start and
    // forward from there; forward it used to pass 4,096 rows a step.
    auto cursor = m_db.select("SELECT g FROM generate_series(1, " + QByteArray::number(kRows) + ") AS g");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetchLast(1, rows), kRows - 1);
    const qint64 before = m_link->roundTrips();
    m_check->allow(3 * kMostRoundTrips);
    rows.clear();
    try {
        QCOMPARE(cursor->fetch(kRows / 2, 2, rows), 2);
    } catch (const EStopped&) {
        QFAIL("not there after three times the round trips allowed");
    }
    const qint64 made = m_link->roundTrips() - before;
    qInfo("%lld round trips", made);
    QCOMPARE(firstIntegers(rows), QStringLiteral("500001,500002"));
    QVERIFY2(made <= kMostRoundTrips, qPrintable(QStringLiteral("%1 round trips").arg(made)));
}

QTEST_GUILESS_MAIN(tst_pgdistant)
#include "tst_pgdistant.moc"
