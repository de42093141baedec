// Esc on the MariaDB engine: a statement the server carries out (stopped by
// KILL QUERY on a second connection, the first one going on), a long read of
// rows (the rows read kept, the next move reading on), and a connect to a
// server that never answers.
#include "mariashop.h"

#include "engine/mariadb/connect.h"
#include "engine/mariadb/link.h"
#include "tests/support/faults/silentport.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Asks to stop once the work has reached stage with at least rows rows and
// has gone on for ms more; until armed, never.
class StopAt : public WorkCheck {
public:
    void arm(WorkStage stage, qint64 rows = 0, int ms = 0)
    {
        m_armed = true;
        m_stopped = false;
        m_stage = stage;
        m_rows = rows;
        m_ms = ms;
        m_clock.invalidate();
    }
    void disarm() { m_armed = m_stopped = false; }
    bool stopped() const { return m_stopped; }

    bool keepGoing(WorkStage stage, qint64 rows) override
    {
        if (m_armed && !m_stopped && stage == m_stage && rows >= m_rows) {
            if (!m_clock.isValid())
                m_clock.start();
            m_stopped = m_clock.elapsed() >= m_ms;
        }
        return !m_stopped;
    }

private:
    bool m_armed = false;
    bool m_stopped = false;
    WorkStage m_stage = WorkStage::Running;
    qint64 m_rows = 0;
    int m_ms = 0;
    QElapsedTimer m_clock;
};

}  // namespace

class tst_mariastop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!mariatest::missing().isEmpty())
            QFAIL(qPrintable(mariatest::missing()));
        m_db.engine.workCheck = &m_check;
    }
    void init() { m_db.connect(); }
    void cleanup()
    {
        m_check.disarm();
        m_db.close();
    }

    void statementStoppedOnTheServer()
    {
        m_check.arm(WorkStage::Running, 0, 200);
        try {
            m_db.select("SELECT SLEEP(60)");
            QFAIL("not stopped");
        } catch (const EStopped& e) {
            QVERIFY2(e.Message().contains("Query execution was interrupted"), qPrintable(e.Message()));
        }
        m_check.disarm();
        QVERIFY(m_db.connection->usable());
        std::vector<Row> rows;
        m_db.select("SELECT 5")->fetch(0, 1, rows);
        QCOMPARE(rows.at(0).at(0).integer, 5);
    }

    void readStoppedRowsKeptThenReadOn()
    {
        std::unique_ptr<Cursor> cursor = m_db.select("SELECT seq FROM seq_1_to_50000000");
        m_check.arm(WorkStage::Reading, 1000);
        std::vector<Row> rows;
        QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(1, rows));
        const qint64 kept = cursor->rowsReadFromEngine();
        QVERIFY(kept >= 1000);
        m_check.disarm();
        rows.clear();
        QCOMPARE(cursor->fetch(kept - 1, 3, rows), 3);
        QCOMPARE(rows.at(0).at(0).integer, kept);
        QCOMPARE(rows.at(2).at(0).integer, kept + 2);
        // Closed unfinished: the connection goes on.
        cursor.reset();
        m_db.statements.clear();
        rows.clear();
        m_db.select("SELECT 6")->fetch(0, 1, rows);
        QCOMPARE(rows.at(0).at(0).integer, 6);
    }

    void connectStopped()
    {
        SilentPort silent;
        QVERIFY(silent.port() > 0);
        MariaTarget target;
        target.host = "127.0.0.1";
        target.port = unsigned(silent.port());
        target.user = "velmora";
        m_check.arm(WorkStage::Connecting, 0, 200);
        QVERIFY_THROWS_EXCEPTION(EStopped, mariaConnect(target, m_check, QStringLiteral("silent")));
    }

private:
    StopAt m_check;
    MariaShop m_db;
};

QTEST_GUILESS_MAIN(tst_mariastop)
#include "tst_mariastop.moc"
