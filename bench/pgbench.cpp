// Browsing a large PostgreSQL table in the real window, against psql reading
// the same result: printing it all to /dev/null with its default settings
// (the whole result held in memory) and with FETCH_COUNT=1000 (a cursor read
// a thousand rows at a time). Builds bench_rows(id, name, amount, created,
// flag) in the test server's database shop, runs SELECT * FROM ":shop:bench_rows"
// from the editor and times the first screen, Ctrl+End, 100 x Page Up from
// the end, Ctrl+Home and 100 x Page Down, with the process's memory before
// and after; then a jump back from the end, Ctrl+End of the same rows beside
// random() (a query whose rows the server keeps), and the first screen of a query
// joining 64 tables, which goes mostly to the server's planning. Prints
// figures; asserts nothing. Runs beside the throwaway server:
//
//   scripts/pg-test-server.sh build/bench/pgbench [--quick] [--rows N] [--keep] [--smoke]
//
// (10,000,000 rows; --quick 1,000,000; --keep leaves a table of the same size
// from an earlier run in place; --smoke runs every step once at a tiny size,
// 1,000 rows and a join of 4 tables, as the test run does, and its figures
// mean nothing.)
#include "windowbrowse.h"

#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "engine/router/engines.h"
#include "query/session.h"
#include "platform/application/application.h"
#include "platform/dialogs/logindialog.h"
#include "tests/pgtestserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace {

using measure::Memory;
using measure::memory;
using measure::ms;
using measure::resetPeak;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "pgbench: %s\n", qPrintable(what));
    std::exit(2);
}

qint64 tableRows()
{
    const QByteArray pw = pgtest::password();
    const char* keywords[] = {"dbname", "password", nullptr};
    const char* values[] = {"shop", pw.constData(), nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 0);
    PGresult* result = PQexec(connection, "SELECT count(*) FROM bench_rows");
    const qint64 rows = PQresultStatus(result) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(result, 0, 0)).toLongLong() : -1;
    PQclear(result);
    PQfinish(connection);
    return rows;
}

void buildTable(qint64 rows)
{
    const QString error = pgtest::exec(
        "shop", "DROP TABLE IF EXISTS bench_rows;"
                "CREATE TABLE bench_rows AS SELECT n AS id, 'name ' || n AS name, "
                "CAST((n % 100000) / 100.0 - 250 AS double precision) AS amount, "
                "CAST('2024-01-01' AS timestamp) + n * interval '1 second' AS created, n % 2 = 1 AS flag "
                "FROM generate_series(1, " + QByteArray::number(rows) + ") AS n");
    if (!error.isEmpty())
        fail(error);
    // On its own: VACUUM refuses to run in the implicit transaction of several commands.
    const QString vacuum = pgtest::exec("shop", "VACUUM ANALYZE bench_rows");
    if (!vacuum.isEmpty())
        fail(vacuum);
}

struct PsqlFigures {
    double ms = -1;
    double peakMB = 0;   // the largest psql so far
};

PsqlFigures measurePsql(const QStringList& settings)
{
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(pgtest::password()));
    psql.setProcessEnvironment(environment);
    psql.setStandardOutputFile(QStringLiteral("/dev/null"));
    // -w: a password prompt would wait for ever; psql fails instead.
    QStringList arguments{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("-d"),
                          QStringLiteral("shop")};
    arguments << settings << QStringLiteral("-c") << QStringLiteral("SELECT * FROM bench_rows");
    PsqlFigures f;
    QElapsedTimer timer;
    timer.start();
    psql.start(QStringLiteral("psql"), arguments);
    if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
        fail(QStringLiteral("psql failed: ") + QString::fromLocal8Bit(psql.readAllStandardError()));
    f.ms = double(timer.nsecsElapsed()) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    f.peakMB = double(usage.ru_maxrss) / 1024;
    return f;
}

struct WindowFigures : measure::BrowseFigures {
    double connect = 0;
    qint64 rowsRead = 0;
    double joinScreen = 0;   // median first screen of the query over many tables
    double jumpBack = 0;     // from the end back over 40 % of the rows
    double volatileCtrlEnd = 0;   // Ctrl+End of the same rows with random() beside them
    qint64 volatileRows = 0;
};

// Tables joined in the query whose first screen goes mostly to planning.
int g_joinedTables = 64;

void buildJoinTable()
{
    const QString error = pgtest::exec("shop", "DROP TABLE IF EXISTS bench_dim;"
                                               "CREATE TABLE bench_dim AS SELECT n AS id FROM generate_series(1, 100) AS n;"
                                               "ALTER TABLE bench_dim ADD PRIMARY KEY (id); ANALYZE bench_dim");
    if (!error.isEmpty())
        fail(error);
}

QString joinQuery()
{
    QString sql = QStringLiteral("SELECT t1.id FROM \":shop:bench_dim\" AS t1");
    for (int i = 2; i <= g_joinedTables; ++i)
        sql += QStringLiteral(" JOIN \":shop:bench_dim\" AS t%1 ON t%1.id = t%2.id").arg(i).arg(i - 1);
    return sql;
}

double medianOf(int rounds, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(ms(step));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

WindowFigures measureWindow()
{
    WindowFigures f;
    measure::openWindow();
    SetLoginDialogInterceptor([](TLoginDialog& dialog) {
        dialog.Password->setText(QString::fromUtf8(pgtest::password()));
        dialog.OKButton->click();
    });

    // The first run on the alias connects and logs in; it is timed on its own.
    measure::setStatement(QStringLiteral("SELECT 1 FROM \":shop:bench_rows\" LIMIT 1"));
    f.connect = ms(measure::clickRun);
    if (!Form1->Query1->Active())
        fail(QStringLiteral("the first query did not open"));

    measure::setStatement(QStringLiteral("SELECT * FROM \":shop:bench_rows\""));
    static_cast<measure::BrowseFigures&>(f) = measure::browseResult();
    f.rowsRead = Form1->Query1->RowsReadFromEngine();

    // As when the scroll bar's thumb is dropped far back from the end.
    TQuery* query = Form1->Query1;
    QTest::keyClick(Form1->DBGrid1, Qt::Key_End, Qt::ControlModifier);
    const int back = int(query->RecordCount() * 4 / 10);
    f.jumpBack = ms([&] {
        query->MoveBy(-back);
        Form1->DBGrid1->viewport()->repaint();
    });

    // A query calling a volatile function keeps its rows on the server, made once.
    measure::setStatement(QStringLiteral("SELECT id, name, random() AS r FROM \":shop:bench_rows\""));
    measure::clickRun();
    if (!Form1->Query1->Active())
        fail(QStringLiteral("the query calling random() did not open"));
    Form1->DBGrid1->setFocus();
    f.volatileCtrlEnd = ms([] {
        QTest::keyClick(Form1->DBGrid1, Qt::Key_End, Qt::ControlModifier);
        Form1->DBGrid1->viewport()->repaint();
    });
    // Its rows need not start at the first id: a scan of a large table starts
    // where another scan of it is (the server's synchronized scans).
    f.volatileRows = Form1->Query1->RecordCount();

    measure::setStatement(joinQuery());
    f.joinScreen = medianOf(5, measure::clickRun);
    if (!Form1->Query1->Active())
        fail(QStringLiteral("the query over many tables did not open"));
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    qint64 rows = 10'000'000;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            rows = 1'000'000;
        } else if (std::strcmp(argv[i], "--smoke") == 0) {
            rows = 1'000;
            g_joinedTables = 4;
        } else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            rows = QByteArray(argv[++i]).toLongLong();
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else {
            fail(QStringLiteral("unknown argument ") + QString::fromLocal8Bit(argv[i]));
        }
    }
    if (rows < 1)
        fail(QStringLiteral("--rows needs a count of at least 1"));
    if (!pgtest::missing().isEmpty())
        fail(pgtest::missing());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argv[0]);

    QElapsedTimer build;
    build.start();
    if (!keep || tableRows() != rows)
        buildTable(rows);
    buildJoinTable();
    std::printf("table bench_rows: %lld rows, built in %.1f s\n", static_cast<long long>(rows),
                double(build.elapsed()) / 1000);
    std::fflush(stdout);

    const PsqlFigures batched = measurePsql({QStringLiteral("-v"), QStringLiteral("FETCH_COUNT=1000")});
    std::printf("psql to /dev/null, FETCH_COUNT=1000: %.0f ms, peak %.0f MB\n", batched.ms, batched.peakMB);
    std::fflush(stdout);
    const PsqlFigures whole = measurePsql({});
    std::printf("psql to /dev/null, default:         %.0f ms, peak %.0f MB\n", whole.ms, whole.peakMB);
    std::fflush(stdout);

    const WindowFigures w = measureWindow();
    std::printf("window: last row shown \"%s\"; rows read from the server %lld\n", qPrintable(w.lastLine),
                static_cast<long long>(w.rowsRead));
    measure::checkLastRow(w, rows);
    std::printf("  first run on the alias (connect, log in)  %8.1f ms\n", w.connect);
    std::printf("  click to first screen  %8.1f ms   (target < 100 ms)\n", w.firstScreen);
    // Ctrl+End moves the server's cursor to the end over the query itself (it
    // calls no volatile function), and reads the last rows in a block, the
    // query made again up to them.
    std::printf("  Ctrl+End               %8.0f ms   = %.3f x psql default (target <= 0.025), %.3f x psql FETCH_COUNT=1000\n",
                w.ctrlEnd, w.ctrlEnd / whole.ms, w.ctrlEnd / batched.ms);
    std::printf("  100 x Page Up from it  %8.1f ms   (%.2f ms each, rows from the server)\n", w.pageUpsFromEnd,
                w.pageUpsFromEnd / 100);
    std::printf("  Ctrl+Home after it     %8.2f ms\n", w.ctrlHome);
    std::printf("  100 x Page Down        %8.1f ms   (%.2f ms each)\n", w.pageDowns, w.pageDowns / 100);
    std::printf("  jump back 40 %% from the end  %8.1f ms\n", w.jumpBack);
    if (w.volatileRows != rows)
        fail(QStringLiteral("Ctrl+End of the query calling random() found %1 rows").arg(w.volatileRows));
    std::printf("  Ctrl+End of the rows with random() (kept by the server, made once)  %8.0f ms   = %.3f x psql default\n",
                w.volatileCtrlEnd, w.volatileCtrlEnd / whole.ms);
    std::printf("  first screen of a %d-table join (median of 5)  %8.1f ms\n", g_joinedTables, w.joinScreen);
    std::printf("memory: before the click %.1f MB resident; after %.1f MB resident, peak %.1f MB; "
                "peak growth %.1f MB (target < 32 MB)\n",
                w.before.rssMB, w.after.rssMB, w.after.peakMB, w.after.peakMB - w.before.rssMB);
    SetLoginDialogInterceptor(nullptr);
    return 0;
}
