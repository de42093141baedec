// A large PostgreSQL result across a network: the test server reached
// directly and through a link that holds every byte 25 ms each way
// (tests/support/delayproxy.py), at the engine's level: the first screen (50
// rows) and Ctrl+End (the last rows, the server's cursor moved to the end),
// with the round trips the move took, beside psql printing the whole result
// to /dev/null with FETCH_COUNT=1000 over the same two ways. Builds
// far_bench(id, name, amount, created, flag) in the test server's database
// shop. Prints figures; asserts nothing. Runs beside the throwaway server:
//
//   scripts/pg-test-server.sh build/bench/pgdistantbench [--rows N] [--delay MS] [--smoke]
//
// (10,000,000 rows and 25 ms each way by default; --smoke reads 1,000 rows
// through 1 ms each way, as the test run does, and its figures mean nothing.)
#include "distant.h"
#include "measure.h"

#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "tests/pgtestserver.h"
#include "tests/support/delaylink.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace {

const char kQuery[] = "SELECT * FROM far_bench";

// Connects to shop on port through the engine and browses the result.
Figures browse(const QByteArray& port, const DelayLink* link)
{
    qputenv("PGPORT", port);
    PgEngine engine;
    const DatabaseLogin login = pgtest::login();
    const auto connection = engine.connectAlias(QStringLiteral("shop"), &login);
    Figures f;
    std::unique_ptr<Statement> statement;
    std::unique_ptr<Cursor> cursor;
    std::vector<Row> rows;
    const qint64 start = link ? link->roundTrips() : 0;
    f.firstScreen = measure::ms([&] {
        statement = connection->prepare(kQuery);
        cursor = statement->execute();
        cursor->fetch(0, 50, rows);
    });
    rows.clear();
    const qint64 before = link ? link->roundTrips() : 0;
    f.screenRoundTrips = before - start;
    f.ctrlEnd = measure::ms([&] { cursor->fetchLast(50, rows); });
    if (link)
        f.roundTrips = link->roundTrips() - before;
    return f;
}

double psql(const QByteArray& port)
{
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(pgtest::password()));
    environment.insert(QStringLiteral("PGPORT"), QString::fromLatin1(port));
    psql.setProcessEnvironment(environment);
    psql.setStandardOutputFile(QStringLiteral("/dev/null"));
    return measure::ms([&] {
        psql.start(qEnvironmentVariable("VELMORA_TEST_PGBIN") + QStringLiteral("/psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("shop"),
                    QStringLiteral("-v"), QStringLiteral("FETCH_COUNT=1000"), QStringLiteral("-c"),
                    QString::fromLatin1(kQuery)});
        psql.waitForFinished(-1);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (!pgtest::missing().isEmpty())
        distantFailure("pgdistantbench", pgtest::missing());
    const DistantRun run = distantRunOf("pgdistantbench", application.arguments());
    const qint64 count = run.rows;
    const int delayMs = run.delayMs;
    const QString made = pgtest::exec("shop", "DROP TABLE IF EXISTS far_bench; CREATE TABLE far_bench AS "
                                              "SELECT n AS id, 'name ' || n AS name, CAST(n % 100000 AS numeric(12,2)) / 100 AS amount, "
                                              "TIMESTAMP '2020-01-01' + n * INTERVAL '1 second' AS created, n % 2 = 0 AS flag "
                                              "FROM generate_series(1, " + QByteArray::number(count) + ") AS n");
    if (!made.isEmpty())
        distantFailure("pgdistantbench", made);
    const QByteArray direct = qgetenv("PGPORT");
    DelayLink link(direct.toInt(), delayMs);
    if (link.port() == 0)
        distantFailure("pgdistantbench", QStringLiteral("the delay proxy did not start"));
    const QByteArray far = QByteArray::number(link.port());
    const Figures near = browse(direct, nullptr);
    printDirect(near);
    const Figures away = browse(far, &link);
    printThroughTheLink(away, near, delayMs);
    const double psqlNear = psql(direct);
    std::printf("%-34s all rows to /dev/null %9.1f ms\n", "psql FETCH_COUNT=1000, direct", psqlNear);
    std::fflush(stdout);
    const double psqlFar = psql(far);
    std::printf("%-34s all rows to /dev/null %9.1f ms   (Ctrl+End through the link = %.3f x)\n",
                "psql FETCH_COUNT=1000, the link", psqlFar, away.ctrlEnd / psqlFar);
    qputenv("PGPORT", direct);
    pgtest::exec("shop", "DROP TABLE far_bench");
    return 0;
}
