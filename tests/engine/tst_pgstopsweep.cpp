// A stop at every question the PostgreSQL engine asks during a run, one run
// per question (stopsweep.h), on the throwaway test server: after each
// stopped run the connection is kept, its backend idle outside any
// transaction, nothing of a write stays, and the next run gives the whole
// right answer on the same connection.
#include "engine/postgres/link.h"
#include "tests/engine/pgshop.h"
#include "tests/engine/stopsweep.h"
#include "tests/pgtestserver.h"
#include "tests/support/scriptedcheck.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Enough rows that a query read to its end and back takes several FETCHes
// and a move on the server; the engine asks about once a command, and every
// 15 ms while it waits, so a run asks a few dozen questions.
constexpr qint64 kRows = 3000;
// No run here asks this many; a sweep that gets this far has met a run that
// never ends.
constexpr qint64 kMostAsks = 1000;

// A connection of the test's own, beside the engine's, kept for the whole
// sweep: a new one costs a login, some 80 ms of password hashing.
class Onlooker {
public:
    Onlooker()
    {
        const QByteArray password = pgtest::password();
        const char* keywords[] = {"dbname", "password", nullptr};
        const char* values[] = {"shop", password.constData(), nullptr};
        m_connection = PQconnectdbParams(keywords, values, 0);
    }
    ~Onlooker() { PQfinish(m_connection); }
    Onlooker(const Onlooker&) = delete;
    Onlooker& operator=(const Onlooker&) = delete;

    // The first value of sql's first row, or the failure's text.
    QString value(const QByteArray& sql)
    {
        PGresult* result = PQexec(m_connection, sql.constData());
        const QString text = QString::fromUtf8(PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0
                                                   ? PQgetvalue(result, 0, 0)
                                                   : PQerrorMessage(m_connection));
        PQclear(result);
        return text;
    }

private:
    PGconn* m_connection = nullptr;
};

}  // namespace

class tst_pgstopsweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyStopLeavesTheDatabaseWhole_data();
    void everyStopLeavesTheDatabaseWhole();

private:
    qint64 state(const QByteArray& sql);
    qint64 backendPid();

    ScriptedCheck m_check;
    PgShop m_db;
    std::unique_ptr<Onlooker> m_onlooker;
};

void tst_pgstopsweep::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS sweep_src, sweep_copy;"
                                  "CREATE TABLE sweep_src(n integer, v integer);"
                                  "CREATE TABLE sweep_copy(n integer, v integer);"
                                  "INSERT INTO sweep_src SELECT i, i FROM generate_series(1, "
                                      + QByteArray::number(kRows) + ") AS i"),
             QString());
    m_db.engine.workCheck = &m_check;
    m_db.connect();
    m_onlooker = std::make_unique<Onlooker>();
}

void tst_pgstopsweep::cleanupTestCase()
{
    m_onlooker.reset();
    m_db.close();
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS sweep_src, sweep_copy");
}

// The integer sql gives outside the engine; -1 on failure.
qint64 tst_pgstopsweep::state(const QByteArray& sql)
{
    bool ok = false;
    const qint64 value = m_onlooker->value(sql).toLongLong(&ok);
    return ok ? value : -1;
}

// The backend of the engine's connection, asked through the engine.
qint64 tst_pgstopsweep::backendPid()
{
    std::vector<Row> rows;
    const auto statement = m_db.connection->prepare("SELECT pg_backend_pid()");
    statement->execute()->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_pgstopsweep::everyStopLeavesTheDatabaseWhole_data()
{
    stopsweep::addColumns();
    stopsweep::addRuns(kRows, "SELECT count(*) FROM pg_indexes WHERE indexname = 'sweep_index'");
}

void tst_pgstopsweep::everyStopLeavesTheDatabaseWhole()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, statement);
    QFETCH(QByteArray, state);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    const QString whole = stopsweep::wholeAnswer(statement, kRows);
    const qint64 pid = backendPid();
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
            // Not stopped (or the server had ended the command as the stop
            // came): carried out whole.
            QVERIFY2(outcome == whole, qPrintable(where + outcome));
            QCOMPARE(this->state(state), after);
            if (!stopAsked)
                break;
            continue;
        }
        ++stops;
        QVERIFY2(m_db.connection->usable(), qPrintable(where + QStringLiteral("the connection was let go")));
        QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_IDLE);
        QCOMPARE(m_onlooker->value("SELECT state FROM pg_stat_activity WHERE pid = " + QByteArray::number(pid)),
                 QStringLiteral("idle"));
        const qint64 written = this->state(state);
        QVERIFY2(written == before, qPrintable(where + QStringLiteral("state %1, not %2").arg(written).arg(before)));
        const QString next = stopsweep::run(*m_db.connection, statement);
        QVERIFY2(next == whole, qPrintable(where + QStringLiteral("the next run gave ") + next));
        QCOMPARE(this->state(state), after);
        QCOMPARE(backendPid(), pid);   // the same connection ran on
    }
    QVERIFY(stops > 1);
    qInfo("%lld runs stopped, %lld ms", stops, clock.elapsed());
}

QTEST_GUILESS_MAIN(tst_pgstopsweep)
#include "tst_pgstopsweep.moc"
