// A large PostgreSQL result through psqlODBC (the ODBC engine, the data
// source streaming with UseDeclareFetch=1) against the native route (libpq),
// at the engine's level, and against psql printing it to /dev/null with
// FETCH_COUNT=1000: the first screen (50 rows), Ctrl+End (the last rows, every
// row read on the way) and the peak memory growth. Builds odbc_bench(id, name,
// amount, created, flag) in the test server's database shop. Prints figures;
// asserts nothing. Runs beside the throwaway server:
//
//   scripts/pg-test-server.sh build/bench/odbcbench [--rows N | --smoke]
//
// (10,000,000 rows by default; --smoke reads 1,000, as the test run does, and
// its figures mean nothing.)
#include "measure.h"

#include "engine/odbc/connection.h"
#include "engine/odbc/engine.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace {

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "odbcbench: %s\n", qPrintable(what));
    std::exit(2);
}

const char kQuery[] = "SELECT * FROM odbc_bench";

void browse(const char* route, Connection& connection)
{
    measure::resetPeak();
    const double before = measure::memory().rssMB;
    std::unique_ptr<Statement> statement;
    std::unique_ptr<Cursor> cursor;
    std::vector<Row> rows;
    const double first = measure::ms([&] {
        statement = connection.prepare(kQuery);
        cursor = statement->execute();
        cursor->fetch(0, 50, rows);
    });
    rows.clear();
    const double end = measure::ms([&] { cursor->fetchLast(50, rows); });
    const double growth = measure::memory().peakMB - before;
    std::printf("%-28s first screen %8.1f ms   Ctrl+End %9.1f ms   peak growth %6.1f MB\n", route, first, end, growth);
    if (rows.empty())
        fail(QStringLiteral("%1: Ctrl+End read no rows").arg(QString::fromLatin1(route)));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (!pgtest::missing().isEmpty() || !odbctest::missingDrivers().isEmpty()) {
        std::fprintf(stderr, "odbcbench: %s%s\n", qPrintable(pgtest::missing()), qPrintable(odbctest::missingDrivers()));
        return 2;
    }
    const QStringList arguments = application.arguments();
    qint64 count = 10'000'000;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--rows") && i + 1 < arguments.size())
            count = arguments.at(++i).toLongLong();
        else if (arguments.at(i) == QLatin1String("--smoke"))
            count = 1'000;
        else
            fail(QStringLiteral("unknown argument ") + arguments.at(i));
    }
    if (count < 1)
        fail(QStringLiteral("--rows needs a count of at least 1"));
    const QString made = pgtest::exec("shop", "DROP TABLE IF EXISTS odbc_bench; CREATE TABLE odbc_bench AS "
                                              "SELECT n AS id, 'name ' || n AS name, CAST(n % 100000 AS numeric(12,2)) / 100 AS amount, "
                                              "TIMESTAMP '2020-01-01' + n * INTERVAL '1 second' AS created, n % 2 = 0 AS flag "
                                              "FROM generate_series(1, " + QByteArray::number(count) + ") AS n");
    if (!made.isEmpty()) {
        std::fprintf(stderr, "odbcbench: %s\n", qPrintable(made));
        return 2;
    }
    std::printf("%lld rows\n", static_cast<long long>(count));
    odbctest::Sources sources;
    const DatabaseLogin login = pgtest::login();
    {
        OdbcEngine engine;
        const auto connection = engine.connectSource(QStringLiteral("velmora_odbc_shop"), &login);
        browse("ODBC (psqlODBC, streaming)", *connection);
    }
    {
        PgEngine engine;
        const auto connection = engine.connectAlias(QStringLiteral("shop"), &login);
        browse("native (libpq)", *connection);
    }
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(pgtest::password()));
    psql.setProcessEnvironment(environment);
    psql.setStandardOutputFile(QStringLiteral("/dev/null"));
    bool finished = false;
    const double psqlMs = measure::ms([&] {
        psql.start(qEnvironmentVariable("VELMORA_TEST_PGBIN") + QStringLiteral("/psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("-d"), QStringLiteral("shop"),
                    QStringLiteral("-v"), QStringLiteral("FETCH_COUNT=1000"), QStringLiteral("-c"), QString::fromLatin1(kQuery)});
        finished = psql.waitForFinished(-1);
    });
    if (!finished || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        fail(QStringLiteral("psql failed: ") + psql.errorString());
    std::printf("%-28s all rows to /dev/null %9.1f ms\n", "psql, FETCH_COUNT=1000", psqlMs);
    std::printf("targets: first screen < 100 ms, peak growth < 32 MB\n");
    pgtest::exec("shop", "DROP TABLE odbc_bench");
    return 0;
}
