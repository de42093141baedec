// A stop at every question the MariaDB engine asks during a run, one run per
// question (stopsweep.h), on the throwaway test server: after each stopped
// run the connection is kept, its session idle, nothing of a write stays,
// and the next run gives the whole right answer on the same connection.
#include "mariashop.h"

#include "engine/mariadb/link.h"
#include "tests/engine/stopsweep.h"
#include "tests/support/scriptedcheck.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Enough rows that a query read to its end and back asks several questions
// between rows; a run asks a few dozen.
constexpr qint64 kRows = 3000;
// No run here asks this many; a sweep that gets this far has met a run that
// never ends.
constexpr qint64 kMostAsks = 1000;

}  // namespace

class tst_mariastopsweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyStopLeavesTheDatabaseWhole_data();
    void everyStopLeavesTheDatabaseWhole();

private:
    // The integer sql gives on the onlooker's connection; -1 on failure.
    qint64 state(const QByteArray& sql);
    QString onlookerText(const QByteArray& sql);
    qint64 connectionId();

    ScriptedCheck m_check;
    MariaShop m_db;
    MariaShop m_onlooker;   // beside the engine's connection, never stopped
};

void tst_mariastopsweep::initTestCase()
{
    if (!mariatest::missing().isEmpty())
        QFAIL(qPrintable(mariatest::missing()));
    m_onlooker.connect();
    for (const QByteArray& sql : {QByteArray("DROP TABLE IF EXISTS sweep_src, sweep_copy"),
                                  QByteArray("CREATE TABLE sweep_src(n integer, v integer) ENGINE=InnoDB"),
                                  QByteArray("CREATE TABLE sweep_copy(n integer, v integer) ENGINE=InnoDB"),
                                  "INSERT INTO sweep_src SELECT seq, seq FROM seq_1_to_" + QByteArray::number(kRows)})
        QCOMPARE(m_onlooker.exec(sql), QString());
    m_db.engine.workCheck = &m_check;
    m_db.connect();
}

void tst_mariastopsweep::cleanupTestCase()
{
    m_db.close();
    if (m_onlooker.connection)
        m_onlooker.exec("DROP TABLE IF EXISTS sweep_src, sweep_copy");
    m_onlooker.close();
}

QString tst_mariastopsweep::onlookerText(const QByteArray& sql)
{
    try {
        std::vector<Row> rows;
        const auto cursor = m_onlooker.select(sql);
        if (!cursor || cursor->fetch(0, 1, rows) < 1)
            return QStringLiteral("no row");
        const Value& v = rows.at(0).at(0);
        return v.type == Value::Type::Integer ? QString::number(v.integer) : QString::fromUtf8(v.bytes);
    } catch (const Exception& e) {
        return e.Message();
    }
}

qint64 tst_mariastopsweep::state(const QByteArray& sql)
{
    bool ok = false;
    const qint64 value = onlookerText(sql).toLongLong(&ok);
    m_onlooker.statements.clear();
    return ok ? value : -1;
}

qint64 tst_mariastopsweep::connectionId()
{
    std::vector<Row> rows;
    const auto statement = m_db.connection->prepare("SELECT CONNECTION_ID()");
    statement->execute()->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_mariastopsweep::everyStopLeavesTheDatabaseWhole_data()
{
    stopsweep::addColumns();
    const QByteArray unchanged = "SELECT count(*) FROM sweep_src";
    QTest::newRow("query read to the end and back")
        << QByteArray() << QByteArray("SELECT n, n * n FROM sweep_src ORDER BY n") << unchanged << kRows << kRows;
    QTest::newRow("INSERT ... SELECT")
        << QByteArray("DELETE FROM sweep_copy") << QByteArray("INSERT INTO sweep_copy SELECT n, v FROM sweep_src")
        << QByteArray("SELECT count(*) FROM sweep_copy") << qint64(0) << kRows;
    QTest::newRow("UPDATE") << QByteArray("UPDATE sweep_src SET v = n") << QByteArray("UPDATE sweep_src SET v = v + 1")
                            << QByteArray("SELECT sum(v - n) FROM sweep_src") << qint64(0) << kRows;
}

void tst_mariastopsweep::everyStopLeavesTheDatabaseWhole()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, statement);
    QFETCH(QByteArray, state);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    const QString whole = stopsweep::wholeAnswer(statement, kRows);
    const qint64 id = connectionId();
    m_db.statements.clear();
    qint64 stops = 0;
    QElapsedTimer clock;
    clock.start();
    for (qint64 ask = 1;; ++ask) {
        QVERIFY2(ask <= kMostAsks, "the run was stopped at every question asked");
        m_check.reset();
        if (!setup.isEmpty())
            QCOMPARE(stopsweep::run(*m_db.connection, setup), QStringLiteral("done"));
        m_check.stopAtAsk(ask);
        const QString outcome = stopsweep::run(*m_db.connection, statement);
        const bool stopAsked = m_check.stopped();
        m_check.reset();
        const QString where = QStringLiteral("stopped at question %1: ").arg(ask);
        if (outcome != QLatin1String("stopped")) {
            // Not stopped (or the server had ended the statement as the stop
            // came): carried out whole.
            QVERIFY2(outcome == whole, qPrintable(where + outcome));
            QCOMPARE(this->state(state), after);
            if (!stopAsked)
                break;
            continue;
        }
        ++stops;
        QVERIFY2(m_db.connection->usable(), qPrintable(where + QStringLiteral("the connection was let go")));
        // Idle: the server ends a killed statement's clean-up a moment after
        // its answer, and shows a session that a KILL QUERY reached between
        // statements as "Killed" (its next statement clears that).
        const auto idle = [&] {
            const QString command = onlookerText("SELECT command FROM information_schema.processlist WHERE id = "
                                                 + QByteArray::number(id));
            m_onlooker.statements.clear();
            return command == QLatin1String("Sleep") || command == QLatin1String("Killed");
        };
        QTRY_VERIFY2_WITH_TIMEOUT(idle(), qPrintable(where + QStringLiteral("the session did not become idle")), 5000);
        const qint64 written = this->state(state);
        QVERIFY2(written == before, qPrintable(where + QStringLiteral("state %1, not %2").arg(written).arg(before)));
        const QString next = stopsweep::run(*m_db.connection, statement);
        QVERIFY2(next == whole, qPrintable(where + QStringLiteral("the next run gave ") + next));
        QCOMPARE(this->state(state), after);
        QCOMPARE(connectionId(), id);   // the same connection ran on
        m_db.statements.clear();
    }
    // At least the question while the statement is prepared; how many more
    // depends on how long the server takes.
    QVERIFY(stops >= 1);
    qInfo("%lld runs stopped, %lld ms", stops, clock.elapsed());
}

QTEST_GUILESS_MAIN(tst_mariastopsweep)
#include "tst_mariastopsweep.moc"
