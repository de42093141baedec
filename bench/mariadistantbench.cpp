// A large MariaDB result across a network: the test server reached directly
// and through a link that holds every byte 25 ms each way
// (tests/support/delayproxy.py), at the engine's level: the first screen (50
// rows) and Ctrl+End (the last rows), with the round trips each took, beside
// the mariadb command-line client with --quick (rows printed as they come)
// printing the whole result to /dev/null over the same two ways. Builds
// far_bench(id, name, amount, created, flag) in the test server's database
// shop. Prints figures; asserts nothing. Runs beside the throwaway server:
//
//   scripts/mariadb-test-server.sh build/bench/mariadistantbench [--rows N] [--delay MS] [--smoke]
//
// (10,000,000 rows and 25 ms each way by default; --smoke reads 1,000 rows
// through 1 ms each way, as the test run does, and its figures mean nothing.)
#include "distant.h"
#include "measure.h"

#include "tests/engine/mariadb/mariashop.h"
#include "tests/support/delaylink.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const char kQuery[] = "SELECT * FROM far_bench";

[[noreturn]] void fail(const QString& what)
{
    distantFailure("mariadistantbench", what);
}

// Connects through the data source alias and browses the result.
Figures browse(const QString& alias, const DelayLink* link)
{
    MariaShop shop;
    shop.connect(alias);
    Figures f;
    std::unique_ptr<Cursor> cursor;
    std::vector<Row> rows;
    const qint64 start = link ? link->roundTrips() : 0;
    f.firstScreen = measure::ms([&] {
        cursor = shop.select(kQuery);
        cursor->fetch(0, 50, rows);
    });
    rows.clear();
    const qint64 before = link ? link->roundTrips() : 0;
    f.screenRoundTrips = before - start;
    f.ctrlEnd = measure::ms([&] { cursor->fetchLast(50, rows); });
    if (link)
        f.roundTrips = link->roundTrips() - before;
    if (rows.empty())
        fail(QStringLiteral("Ctrl+End gave no rows"));
    return f;
}

double client(int port)
{
    QProcess mariadb;
    mariadb.setStandardOutputFile(QStringLiteral("/dev/null"));
    const QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("--quick"),
                                QStringLiteral("-h127.0.0.1"), QStringLiteral("-P") + QString::number(port),
                                QStringLiteral("-uvelmora"),
                                QStringLiteral("-p") + qEnvironmentVariable("VELMORA_TEST_MARIADB_PASSWORD"),
                                QStringLiteral("shop"), QStringLiteral("-e"), QString::fromLatin1(kQuery)};
    const double took = measure::ms([&] {
        mariadb.start(QStringLiteral("mariadb"), arguments);
        mariadb.waitForFinished(-1);
    });
    if (mariadb.exitStatus() != QProcess::NormalExit || mariadb.exitCode() != 0)
        fail(QStringLiteral("mariadb failed: ") + QString::fromLocal8Bit(mariadb.readAllStandardError()));
    return took;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (!mariatest::missing().isEmpty())
        fail(mariatest::missing());
    const DistantRun run = distantRunOf("mariadistantbench", application.arguments());
    const qint64 count = run.rows;
    const int delayMs = run.delayMs;
    {
        MariaShop shop;
        shop.connect();
        for (const QByteArray& sql :
             {QByteArray("CREATE OR REPLACE TABLE far_bench (id BIGINT PRIMARY KEY, name VARCHAR(40), "
                         "amount DECIMAL(12,2), created DATETIME, flag BOOLEAN) ENGINE=InnoDB"),
              "INSERT INTO far_bench SELECT seq, CONCAT('name ', seq), (seq % 100000) / 100, "
              "'2020-01-01' + INTERVAL seq SECOND, seq % 2 FROM seq_1_to_" + QByteArray::number(count)}) {
            const QString error = shop.exec(sql);
            if (!error.isEmpty())
                fail(error);
        }
    }
    const int direct = qEnvironmentVariableIntValue("VELMORA_TEST_MARIADB_PORT");
    DelayLink link(direct, delayMs);
    if (link.port() == 0)
        fail(QStringLiteral("the delay proxy did not start"));

    // The data sources of the run, and one more that goes through the link.
    QTemporaryDir folder;
    QFile sources(qEnvironmentVariable("ODBCINI"));
    QFile far(folder.filePath(QStringLiteral("odbc.ini")));
    if (!folder.isValid() || !sources.open(QIODevice::ReadOnly) || !far.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write the data sources"));
    far.write(sources.readAll());
    far.write("\n[velmora_maria_far]\nDriver = MariaDB Unicode\nServer = 127.0.0.1\nPort = "
              + QByteArray::number(link.port()) + "\nDatabase = shop\nUser = velmora\n");
    far.close();
    const QByteArray runSources = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(far.fileName()));

    const Figures near = browse(QStringLiteral("velmora_maria"), nullptr);
    printDirect(near);
    const Figures away = browse(QStringLiteral("velmora_maria_far"), &link);
    printThroughTheLink(away, near, delayMs);
    const double clientNear = client(direct);
    std::printf("%-34s all rows to /dev/null %9.1f ms\n", "mariadb --quick, direct", clientNear);
    std::fflush(stdout);
    const double clientFar = client(link.port());
    std::printf("%-34s all rows to /dev/null %9.1f ms   (first screen + Ctrl+End through the link = %.3f x)\n",
                "mariadb --quick, the link", clientFar, (away.firstScreen + away.ctrlEnd) / clientFar);
    qputenv("ODBCINI", runSources);
    MariaShop shop;
    shop.connect();
    shop.exec("DROP TABLE far_bench");
    return 0;
}
