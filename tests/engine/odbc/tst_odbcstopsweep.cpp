// A stop at every question the ODBC engine asks during a run, one run per
// question (stopsweep.h), through psqlODBC on the throwaway server and
// SQLite's driver on a file: after
// each stopped run the connection goes on, nothing of a write stays, and the
// next run gives the whole right answer on the same connection. (The engine
// asks once before a statement goes to the driver, then every 15 ms that a
// driver call lasts: on a fast machine a run asks few questions.)
#include "engine/odbc/connection.h"
#include "engine/odbc/engine.h"
#include "engine/odbc/link.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/engine/stopsweep.h"
#include "tests/pgtestserver.h"
#include "tests/support/scriptedcheck.h"

#include <QTest>
#include <map>

namespace {

constexpr qint64 kRows = 3000;
// No run here asks this many; a sweep that gets this far has met a run that
// never ends.
constexpr qint64 kMostAsks = 1000;

const QString kShop = QStringLiteral("velmora_odbc_shop");
const QString kSqlite = QStringLiteral("velmora_odbc_sqlite");

}  // namespace

class tst_odbcstopsweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyStopLeavesTheDatabaseWhole_data();
    void everyStopLeavesTheDatabaseWhole();

private:
    OdbcConnection& connection(const QString& source);
    qint64 state(const QString& source, const QByteArray& sql);

    std::unique_ptr<odbctest::Sources> m_sources;
    ScriptedCheck m_check;
    ScriptedCheck m_never;
    OdbcEngine m_engine;          // the runs, asked by m_check
    OdbcEngine m_onlookerEngine;  // what the runs wrote, seen from another connection
    std::map<QString, std::unique_ptr<OdbcConnection>> m_connections;
    std::map<QString, std::unique_ptr<OdbcConnection>> m_onlookers;
};

void tst_odbcstopsweep::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    m_sources = std::make_unique<odbctest::Sources>();
    m_engine.workCheck = &m_check;
    m_onlookerEngine.workCheck = &m_never;
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS sweep_src, sweep_copy;"
                                  "CREATE TABLE sweep_src(n integer, v integer);"
                                  "CREATE TABLE sweep_copy(n integer, v integer);"
                                  "INSERT INTO sweep_src SELECT i, i FROM generate_series(1, "
                                      + QByteArray::number(kRows) + ") AS i"),
             QString());
    // The same tables in the file of SQLite's driver, written through it.
    OdbcConnection& lite = connection(kSqlite);
    for (const QByteArray& sql : {QByteArray("DROP TABLE IF EXISTS sweep_src"), QByteArray("DROP TABLE IF EXISTS sweep_copy"),
                                  QByteArray("CREATE TABLE sweep_src(n integer, v integer)"),
                                  QByteArray("CREATE TABLE sweep_copy(n integer, v integer)"),
                                  "INSERT INTO sweep_src WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i "
                                  "WHERE n < " + QByteArray::number(kRows) + ") SELECT n, n FROM i"})
        QCOMPARE(stopsweep::run(lite, sql), QStringLiteral("done"));
}

void tst_odbcstopsweep::cleanupTestCase()
{
    m_connections.clear();
    m_onlookers.clear();
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS sweep_src, sweep_copy");
}

OdbcConnection& tst_odbcstopsweep::connection(const QString& source)
{
    auto& made = m_connections[source];
    if (!made) {
        const DatabaseLogin login = pgtest::login();
        made = m_engine.connectSource(source, &login);
    }
    return *made;
}

// The integer sql gives on another connection to source; -1 on failure.
qint64 tst_odbcstopsweep::state(const QString& source, const QByteArray& sql)
{
    try {
        auto& onlooker = m_onlookers[source];
        if (!onlooker) {
            const DatabaseLogin login = pgtest::login();
            onlooker = m_onlookerEngine.connectSource(source, &login);
        }
        std::vector<Row> rows;
        const auto statement = onlooker->prepare(sql);
        const auto cursor = statement->execute();
        cursor->fetch(0, 1, rows);
        return stopsweep::wholeNumber(rows.at(0).at(0));
    } catch (const Exception&) {
        return -1;
    }
}

void tst_odbcstopsweep::everyStopLeavesTheDatabaseWhole_data()
{
    QTest::addColumn<QString>("source");
    stopsweep::addColumns();
    // The rows of both engines' sweeps, once a driver.
    struct Driver {
        const char* name;
        QString source;
        QByteArray indexState;
    };
    for (const Driver& driver :
         {Driver{"psqlODBC", kShop, "SELECT count(*) FROM pg_indexes WHERE indexname = 'sweep_index'"},
          Driver{"SQLite's driver", kSqlite, "SELECT count(*) FROM sqlite_master WHERE name = 'sweep_index'"}}) {
        const QByteArray unchanged = "SELECT count(*) FROM sweep_src";
        const auto row = [&](const char* run) { return &QTest::addRow("%s: %s", driver.name, run); };
        *row("query read to the end and back") << driver.source << QByteArray()
                                               << QByteArray("SELECT n, n * n FROM sweep_src ORDER BY n") << unchanged
                                               << kRows << kRows;
        *row("INSERT ... SELECT") << driver.source << QByteArray("DELETE FROM sweep_copy")
                                  << QByteArray("INSERT INTO sweep_copy SELECT n, v FROM sweep_src")
                                  << QByteArray("SELECT count(*) FROM sweep_copy") << qint64(0) << kRows;
        *row("UPDATE") << driver.source << QByteArray("UPDATE sweep_src SET v = n")
                       << QByteArray("UPDATE sweep_src SET v = v + 1") << QByteArray("SELECT sum(v - n) FROM sweep_src")
                       << qint64(0) << kRows;
        *row("CREATE INDEX") << driver.source << QByteArray("DROP INDEX IF EXISTS sweep_index")
                             << QByteArray("CREATE INDEX sweep_index ON sweep_src(v, n)") << driver.indexState
                             << qint64(0) << qint64(1);
    }
}

void tst_odbcstopsweep::everyStopLeavesTheDatabaseWhole()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, statement);
    QFETCH(QByteArray, state);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    const QString whole = stopsweep::wholeAnswer(statement, kRows);
    OdbcConnection& connection = this->connection(source);
    qint64 stops = 0;
    for (qint64 ask = 1;; ++ask) {
        QVERIFY2(ask <= kMostAsks, "the run was stopped at every question asked");
        m_check.reset();
        if (!setup.isEmpty())
            QCOMPARE(stopsweep::run(connection, setup), QStringLiteral("done"));
        m_check.stopAtAsk(ask);
        const QString outcome = stopsweep::run(connection, statement);
        const bool stopAsked = m_check.stopped();
        m_check.reset();
        const QString where = QStringLiteral("stopped at question %1: ").arg(ask);
        if (outcome != QLatin1String("stopped")) {
            // Not stopped, or the driver had ended the work as the stop came:
            // carried out whole.
            QVERIFY2(outcome == whole, qPrintable(where + outcome));
            QCOMPARE(this->state(source, state), after);
            if (!stopAsked)
                break;
            continue;
        }
        ++stops;
        QVERIFY2(connection.usable(), qPrintable(where + QStringLiteral("the connection was let go")));
        const qint64 written = this->state(source, state);
        QVERIFY2(written == before, qPrintable(where + QStringLiteral("state %1, not %2").arg(written).arg(before)));
        const QString next = stopsweep::run(connection, statement);
        QVERIFY2(next == whole, qPrintable(where + QStringLiteral("the next run gave ") + next));
        QCOMPARE(this->state(source, state), after);
    }
    QVERIFY(stops >= 1);
    QCOMPARE(OdbcLink::lettingGo(), 0);
    qInfo("%lld runs stopped", stops);
}

QTEST_GUILESS_MAIN(tst_odbcstopsweep)
#include "tst_odbcstopsweep.moc"
