// A large PostgreSQL result through psqlODBC (the ODBC engine, the data
// source streaming with UseDeclareFetch=1, TextAsLongVarchar at the driver's
// default) against the native route (libpq), at the engine's level, and
// against two command lines printing it to /dev/null: psql with
// FETCH_COUNT=1000, and unixODBC's isql on the same data source (the same
// odbc.ini and odbcinst.ini): the first screen (50 rows), Ctrl+End (the last
// rows, every row read on the way) and the peak memory growth, and Ctrl+End
// through ODBC as a share of each command line's time. Builds odbc_bench(id, name,
// amount, created, flag) in the test server's database shop. Prints figures;
// asserts nothing. Runs beside the throwaway server:
//
//   scripts/pg-test-server.sh build/bench/odbcbench [--rows N | --smoke]
//
// (10,000,000 rows by default; --smoke reads 1,000, as the test run does, and
// its figures mean nothing.)
#include "measure.h"

#include "engine/odbc/connection.h"
#include "engine/odbc/cursor.h"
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

// The first screen, then Ctrl+End; the time of Ctrl+End.
double browse(const char* route, Connection& connection)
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
    if (const auto* odbc = dynamic_cast<const OdbcCursor*>(cursor.get()))
        std::printf("%-28s %d rows a fetch\n", "", odbc->rowsPerFetch());
    if (rows.empty())
        fail(QStringLiteral("%1: Ctrl+End read no rows").arg(QString::fromLatin1(route)));
    return end;
}

// The time of a command line printing the whole result to /dev/null; input,
// when given, on its standard input.
double commandLine(const char* name, const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(pgtest::password()));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QStringLiteral("/dev/null"));
    bool finished = false;
    const double ms = measure::ms([&] {
        process.start(program, arguments);
        if (!input.isEmpty()) {
            process.write(input);
            process.closeWriteChannel();
        }
        finished = process.waitForFinished(-1);
    });
    // isql ends with 0 after a statement that failed, saying so on stderr.
    const QByteArray errors = process.readAllStandardError();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || errors.contains("ERROR"))
        fail(QStringLiteral("%1 failed: %2 %3")
                 .arg(QString::fromLatin1(name), process.errorString(), QString::fromLocal8Bit(errors)));
    std::printf("%-28s all rows to /dev/null %9.1f ms\n", name, ms);
    return ms;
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
    double odbcEnd = 0;
    {
        OdbcEngine engine;
        const auto connection = engine.connectSource(QStringLiteral("velmora_odbc_shop"), &login);
        odbcEnd = browse("ODBC (psqlODBC, streaming)", *connection);
    }
    {
        PgEngine engine;
        const auto connection = engine.connectAlias(QStringLiteral("shop"), &login);
        browse("native (libpq)", *connection);
    }
    const double psqlMs = commandLine("psql, FETCH_COUNT=1000", qEnvironmentVariable("VELMORA_TEST_PGBIN") + QStringLiteral("/psql"),
                                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("-d"),
                                       QStringLiteral("shop"), QStringLiteral("-v"), QStringLiteral("FETCH_COUNT=1000"),
                                       QStringLiteral("-c"), QString::fromLatin1(kQuery)},
                                      {});
    // isql in batch mode, values separated by commas, on the data source the
    // engine read; the user and password as libpq finds them (PGUSER,
    // PGPASSWORD), as for psql.
    const double isqlMs = commandLine("isql (unixODBC), same source", QStringLiteral("isql"),
                                      {QStringLiteral("velmora_odbc_shop"), QStringLiteral("-b"), QStringLiteral("-d,")},
                                      QByteArray(kQuery) + '\n');
    std::printf("ODBC Ctrl+End: %.2f x psql (target <= 0.80), %.2f x isql (target <= 0.70)\n", odbcEnd / psqlMs,
                odbcEnd / isqlMs);
    std::printf("targets: first screen < 100 ms, peak growth < 32 MB\n");
    pgtest::exec("shop", "DROP TABLE odbc_bench");
    return 0;
}
