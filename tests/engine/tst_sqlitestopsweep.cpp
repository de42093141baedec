// A stop at every question the SQLite engine asks during a run, one run per
// question (stopsweep.h), on a real database file: after each stopped run no
// lock is left held, nothing of a write stays, and the next run gives the
// whole right answer on the same connection.
#include "engine/sqlite/engine.h"
#include "tests/engine/stopsweep.h"
#include "tests/sqlitefile.h"
#include "tests/support/scriptedcheck.h"

#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

namespace {

// Enough rows that each run asks a few dozen questions (one every thousand
// steps of SQLite's machine), few enough that the whole sweep takes well
// under a second.
constexpr qint64 kRows = 3000;
// No run here asks this many; a sweep that gets this far has met a run that
// never ends.
constexpr qint64 kMostAsks = 1000;

const QString kFile = QString::fromLatin1(SqliteEngine::kStandardDatabase);

}  // namespace

class tst_sqlitestopsweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyStopLeavesTheDatabaseWhole_data();
    void everyStopLeavesTheDatabaseWhole();

private:
    QTemporaryDir m_folder;
    QString m_previous;
    ScriptedCheck m_check;
    SqliteEngine m_engine;
    std::unique_ptr<Connection> m_connection;
};

void tst_sqlitestopsweep::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    QCOMPARE(sqlitefile::exec(kFile, "CREATE TABLE sweep_src(n INTEGER, v INTEGER);"
                                     "CREATE TABLE sweep_copy(n INTEGER, v INTEGER);"
                                     "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c LIMIT "
                                         + QByteArray::number(kRows) + ") INSERT INTO sweep_src SELECT i, i FROM c"),
             QString());
    m_engine.workCheck = &m_check;
    m_engine.start();
    m_connection = m_engine.connectStandard();
}

void tst_sqlitestopsweep::cleanupTestCase()
{
    m_connection.reset();
    m_engine.shutdown();
    QDir::setCurrent(m_previous);
}

void tst_sqlitestopsweep::everyStopLeavesTheDatabaseWhole_data()
{
    stopsweep::addColumns();
    stopsweep::addRuns(kRows, "SELECT count(*) FROM sqlite_master WHERE name = 'sweep_index'");
}

void tst_sqlitestopsweep::everyStopLeavesTheDatabaseWhole()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, statement);
    QFETCH(QByteArray, state);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    const QString whole = stopsweep::wholeAnswer(statement, kRows);
    qint64 stops = 0;
    QElapsedTimer clock;
    clock.start();
    for (qint64 ask = 1;; ++ask) {
        QVERIFY2(ask <= kMostAsks, "the run was stopped at every question asked");
        m_check.reset();
        if (!setup.isEmpty())
            QCOMPARE(stopsweep::run(*m_connection, setup), QStringLiteral("done"));
        m_check.stopAtAsk(ask);
        const QString outcome = stopsweep::run(*m_connection, statement);
        const bool stopAsked = m_check.stopped();
        m_check.reset();
        const QString where = QStringLiteral("stopped at question %1: ").arg(ask);
        if (outcome != QLatin1String("stopped")) {
            // Not stopped (or it had ended as the stop came): carried out whole.
            QVERIFY2(outcome == whole, qPrintable(where + outcome));
            QCOMPARE(sqlitefile::integer(kFile, state), after);
            if (!stopAsked)
                break;
            continue;
        }
        ++stops;
        // No lock stays: another program writes at once.
        const QString locked = sqlitefile::exec(kFile, "BEGIN IMMEDIATE; ROLLBACK");
        QVERIFY2(locked.isEmpty(), qPrintable(where + locked));
        const qint64 written = sqlitefile::integer(kFile, state);
        QVERIFY2(written == before, qPrintable(where + QStringLiteral("state %1, not %2").arg(written).arg(before)));
        const QString next = stopsweep::run(*m_connection, statement);
        QVERIFY2(next == whole, qPrintable(where + QStringLiteral("the next run gave ") + next));
        QCOMPARE(sqlitefile::integer(kFile, state), after);
    }
    QVERIFY(stops > 1);
    qInfo("%lld runs stopped, %lld ms", stops, clock.elapsed());
}

QTEST_GUILESS_MAIN(tst_sqlitestopsweep)
#include "tst_sqlitestopsweep.moc"
