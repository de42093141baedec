// The PostgreSQL driver on a hot standby of the test server (service
// velmora_standby, started by scripts/pg-test-server.sh): a result left open
// there holds up no replay, and shows each row as it first did.
#include "engine/engineerror.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"

#include <QDeadlineTimer>
#include <QTest>
#include <thread>

namespace {

// The first value of sql's first row on the standby, outside the program;
// the error text on failure.
QString onStandby(const QByteArray& sql)
{
    const QByteArray pw = pgtest::password();
    const char* keywords[] = {"service", "password", nullptr};
    const char* values[] = {"velmora_standby", pw.constData(), nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 0);
    QString value;
    if (PQstatus(connection) != CONNECTION_OK) {
        value = QString::fromUtf8(PQerrorMessage(connection));
    } else {
        PGresult* result = PQexec(connection, sql.constData());
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            value = QString::fromUtf8(PQresultErrorMessage(result));
        else if (PQntuples(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(connection);
    return value;
}

// Whether the standby has replayed the primary's work up to now: it waits
// for the standby's own replay, a few milliseconds a time, bounded.
bool replayedWithin(int ms)
{
    const QString target = pgtest::value("shop", "SELECT pg_catalog.pg_current_wal_lsn()");
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (onStandby("SELECT pg_catalog.pg_last_wal_replay_lsn() >= '" + target.toLatin1() + "'") == "t")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

class tst_pgstandby : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void openResultHoldsUpNoReplay();
};

void tst_pgstandby::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS conf2; DROP SEQUENCE IF EXISTS conf2_seq;"
                                  "CREATE TABLE conf2 AS SELECT g AS a FROM generate_series(1, 200000) AS g"),
             QString());
    QVERIFY(replayedWithin(60000));
}

void tst_pgstandby::cleanupTestCase()
{
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS conf2");
}

void tst_pgstandby::openResultHoldsUpNoReplay()
{
    // The result's transaction used to stay open while it was browsed: its
    // lock on conf2 held up the standby's replay of the primary's ALTER
    // TABLE for every reader of the standby, until the standby's delay for
    // conflicts (2 s here) ended the session ("terminating connection due to
    // conflict with recovery") and the result with it.
    PgEngine engine;
    const DatabaseLogin login = pgtest::login();
    auto connection = engine.connectAlias(QStringLiteral("velmora_standby"), &login);
    std::vector<std::unique_ptr<Statement>> statements;
    statements.push_back(connection->prepare("SELECT a, random() AS r FROM conf2 ORDER BY a"));
    auto cursor = statements.back()->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 3, rows), 3);
    const double firstRandom = rows.at(0).at(1).real;

    QCOMPARE(pgtest::exec("shop", "ALTER TABLE conf2 ADD COLUMN b integer"), QString());
    // Beyond the standby's own delay for conflicts (2 s) and more.
    QVERIFY2(replayedWithin(20000), "the standby's replay waited on the open result");
    QCOMPARE(onStandby("SELECT count(*) FROM information_schema.columns WHERE table_name = 'conf2'"),
             QStringLiteral("2"));

    // The result goes on as it was, each row as first shown.
    rows.clear();
    QCOMPARE(cursor->fetchLast(2, rows), 199998);
    QCOMPARE(firstIntegers(rows), QStringLiteral("199999,200000"));
    rows.clear();
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(rows.at(0).at(1).real, firstRandom);
}

QTEST_GUILESS_MAIN(tst_pgstandby)
#include "tst_pgstandby.moc"
