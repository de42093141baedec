// Browsing a large result in the real window, against the SQLite C API alone
// and the sqlite3 shell on the same table. Builds t(id, name, amount, created,
// flag) in a temporary folder, runs SELECT * FROM t from the editor and times
// the first screen, Ctrl+End, Ctrl+Home and 100 x Page Down, with the
// process's memory before and after, and Ctrl+End beside the way that
// counts the rows first and then asks for the last ones by LIMIT ... OFFSET
// through the C API; then Ctrl+End of a query that calls random(), which is
// stepped to its end. Then long values: 20 rows of 1 MB and of
// 10 MB text, the time of each Down key with its repaint. Prints figures;
// asserts nothing.
//
//   gridbench [--quick] [--rows N]     (10,000,000 rows; --quick 1,000,000)
//   gridbench --long-values            only the long values
//   gridbench --smoke                  every step once at a tiny size (1,000
//                                      rows, 3 long values of 1 MB), as the
//                                      test run does; the figures mean nothing

#include "windowbrowse.h"

#include "app/Unit1.h"
#include "engine/router/engines.h"
#include "platform/application/application.h"
#include "query/session.h"
#include "query/silentuser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

using measure::Memory;
using measure::memory;
using measure::ms;
using measure::resetPeak;

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

void buildTable(const QString& path, qint64 rows)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                       "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount REAL, created TEXT, flag INTEGER);"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr), db, "prepare");
    char name[32];
    char created[32];
    for (qint64 id = 1; id <= rows; ++id) {
        const int length = std::snprintf(name, sizeof name, "name %lld", static_cast<long long>(id));
        const qint64 second = id % 86400;
        const int createdLength = std::snprintf(created, sizeof created, "2024-%02d-%02d %02lld:%02lld:%02lld",
                                                int(id % 12) + 1, int(id % 28) + 1, second / 3600, second / 60 % 60,
                                                second % 60);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_text(insert, 2, name, length, SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, double(id % 100000) / 100.0 - 250.0);
        sqlite3_bind_text(insert, 4, created, createdLength, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 5, id % 2);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    // As the program leaves every database it opens: switching a file to
    // write-ahead logging syncs it to disk, once in the file's life, and
    // that is not what a click costs.
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr), db, "journal mode");
    sqlite3_close(db);
}

struct CApiFigures {
    double prepare = 0;
    double first50 = 0;
    double ownTypes = 0;
    double asText = 0;
    double countThenOffset = 0;   // the count, then the last 50 rows by LIMIT ... OFFSET
    double counting = 0;          // of it, the count
};

// Reads every row the way a program reading values would, so the compiler
// cannot drop the reads.
volatile qint64 g_sink = 0;

double stepToEnd(sqlite3* db, bool asText, int limit = -1)
{
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &select, nullptr), db, "prepare");
    const double elapsed = ms([&] {
        qint64 sum = 0;
        int rows = 0;
        while ((limit < 0 || rows < limit) && sqlite3_step(select) == SQLITE_ROW) {
            ++rows;
            const int columns = sqlite3_column_count(select);
            for (int c = 0; c < columns; ++c) {
                if (asText) {
                    sum += sqlite3_column_text(select, c) ? sqlite3_column_bytes(select, c) : 0;
                    continue;
                }
                switch (sqlite3_column_type(select, c)) {
                case SQLITE_INTEGER: sum += sqlite3_column_int64(select, c); break;
                case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(select, c)); break;
                case SQLITE_TEXT: sum += sqlite3_column_bytes(select, c) + (sqlite3_column_text(select, c) ? 1 : 0); break;
                case SQLITE_BLOB: sum += sqlite3_column_bytes(select, c); break;
                default: break;
                }
            }
        }
        g_sink = g_sink + sum;
    });
    sqlite3_finalize(select);
    return elapsed;
}

// The rows counted, then the last 50 read by position, each value taken.
std::pair<double, double> countThenOffset(sqlite3* db)
{
    double counting = 0;
    const double elapsed = ms([&] {
        sqlite3_stmt* count = nullptr;
        qint64 rows = 0;
        counting = ms([&] {
            check(sqlite3_prepare_v2(db, "SELECT count(*) FROM (SELECT * FROM t)", -1, &count, nullptr), db, "prepare");
            check(sqlite3_step(count), db, "count");
            rows = sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
        });
        sqlite3_stmt* last = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM (SELECT * FROM t) LIMIT 50 OFFSET ?1", -1, &last, nullptr), db,
              "prepare");
        sqlite3_bind_int64(last, 1, std::max<qint64>(0, rows - 50));
        qint64 sum = 0;
        while (sqlite3_step(last) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(last); ++c)
                sum += sqlite3_column_type(last, c) == SQLITE_TEXT ? sqlite3_column_bytes(last, c)
                                                                   : sqlite3_column_int64(last, c);
        g_sink = g_sink + sum;
        sqlite3_finalize(last);
    });
    return {elapsed, counting};
}

CApiFigures measureCApi(const QString& path)
{
    CApiFigures f;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* select = nullptr;
    f.prepare = ms([&] { check(sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &select, nullptr), db, "prepare"); });
    sqlite3_finalize(select);
    // Medians of three: these machines are noisy.
    const auto median = [&](bool asText, int limit) {
        double runs[3];
        for (double& run : runs)
            run = stepToEnd(db, asText, limit);
        std::sort(std::begin(runs), std::end(runs));
        return runs[1];
    };
    f.first50 = median(false, 50);
    f.ownTypes = median(false, -1);
    f.asText = median(true, -1);
    std::pair<double, double> offsetRuns[3];
    for (auto& run : offsetRuns)
        run = countThenOffset(db);
    std::sort(std::begin(offsetRuns), std::end(offsetRuns));
    f.countThenOffset = offsetRuns[1].first;
    f.counting = offsetRuns[1].second;
    sqlite3_close(db);
    return f;
}

double measureShell(const QString& path)
{
    QProcess shell;
    shell.setStandardOutputFile(QStringLiteral("/dev/null"));
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT * FROM t;")});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

using WindowFigures = measure::BrowseFigures;

WindowFigures measureWindow()
{
    measure::openWindow();
    measure::setStatement(QStringLiteral("SELECT * FROM t"));
    return measure::browseResult();
}

// Ctrl+End over the same result, run afresh in a new session that watches
// the work as the window does, or watches nothing.
double ctrlEndIn(bool watched, const QString& statement = {})
{
    if (!statement.isEmpty())
        measure::setStatement(statement);
    static SilentSessionUser user;
    Form1->Query1->Close();
    ReplaceDefaultSession(watched ? nullptr
                                  : std::make_unique<TSession>(makeStandardEngine(), makeServerEngine(), user, user, user));
    measure::clickRun();
    Form1->DBGrid1->setFocus();
    const double elapsed = ms([] {
        QTest::keyClick(Form1->DBGrid1, Qt::Key_End, Qt::ControlModifier);
        Form1->DBGrid1->viewport()->repaint();
    });
    Form1->Query1->Close();
    ReplaceDefaultSession(nullptr);   // the next run has the window's watch again
    return elapsed;
}

struct Rounds {
    double watched = 0;
    double unwatched = 0;
    double reference = 0;   // count then LIMIT ... OFFSET through the C API
};

// Medians of alternating rounds, watched first: what watching costs, and
// Ctrl+End beside the reference taken between its rounds, so that both see
// the same load and the same file cache.
Rounds ctrlEndRounds(const QString& path)
{
    QList<double> watched;
    QList<double> unwatched;
    QList<double> reference;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    for (int round = 0; round < 3; ++round) {
        watched << ctrlEndIn(true);
        reference << countThenOffset(db).first;
        unwatched << ctrlEndIn(false);
    }
    sqlite3_close(db);
    std::sort(watched.begin(), watched.end());
    std::sort(unwatched.begin(), unwatched.end());
    std::sort(reference.begin(), reference.end());
    return {watched.at(1), unwatched.at(1), reference.at(1)};
}

// A table of rows whose text is megabytes long, in the standard database.
void buildLongValues(const QString& path, const char* table, int rows, int megabytes)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    const QByteArray sql = QByteArray("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, v TEXT);"
        + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QByteArray::number(rows)
        + ") INSERT INTO " + table + " SELECT i, i || ' ' || printf('%.*c', " + QByteArray::number(megabytes << 20)
        + ", 'x') FROM n;";
    check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db, "long values");
    sqlite3_close(db);
}

// Wall and processor time of steps, in ms: this machine is shared, and the
// processor time shows what a step costs whatever else runs.
struct KeyTimes {
    QList<double> wall;
    QList<double> cpu;

    static double median(QList<double> times)
    {
        std::sort(times.begin(), times.end());
        return times.isEmpty() ? 0 : times.at(times.size() / 2);
    }
    static double slowest(const QList<double>& times)
    {
        return times.isEmpty() ? 0 : *std::max_element(times.begin(), times.end());
    }
    QString text() const
    {
        return QStringLiteral("median %1 ms (processor %2 ms), slowest %3 ms (processor %4 ms), %5 keys")
            .arg(median(wall), 0, 'f', 2)
            .arg(median(cpu), 0, 'f', 2)
            .arg(slowest(wall), 0, 'f', 2)
            .arg(slowest(cpu), 0, 'f', 2)
            .arg(wall.size());
    }
};

double cpuMs()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Down from the first row to the last, each key with its repaint: within the
// row window at first (the repaint is the cost), then moving the window, when
// each key also reads the new row from the engine and keeps it in the spool.
std::pair<KeyTimes, KeyTimes> downKeys(const QString& table)
{
    measure::setStatement(QStringLiteral("SELECT * FROM ") + table);
    measure::clickRun();
    TQuery* query = Form1->Query1;
    if (!query->Active())
        measure::stop(QStringLiteral("the query did not open"));
    TDBGrid* grid = Form1->DBGrid1;
    grid->setFocus();
    KeyTimes within;
    KeyTimes moving;
    for (;;) {
        const qint64 row = query->RecNo();
        const qint64 windowFirst = row - query->CurrentWindowRow();
        const double cpuBefore = cpuMs();
        const double wall = ms([grid] {
            QTest::keyClick(grid, Qt::Key_Down);
            grid->viewport()->repaint();
        });
        const double cpu = cpuMs() - cpuBefore;
        if (query->RecNo() == row)
            break;   // on the last row
        KeyTimes& kind = query->RecNo() - query->CurrentWindowRow() == windowFirst ? within : moving;
        kind.wall << wall;
        kind.cpu << cpu;
    }
    return {within, moving};
}

struct LongValues {
    int rows = 20;
    QList<int> megabytes{1, 10};
};

void measureLongValues(const QString& path, const LongValues& sizes)
{
    const int rows = sizes.rows;
    for (const int megabytes : sizes.megabytes) {
        const QByteArray table = "long" + QByteArray::number(megabytes);
        buildLongValues(path, table.constData(), rows, megabytes);
        const auto [within, moving] = downKeys(QString::fromLatin1(table));
        std::printf("  Down key, %d rows of %2d MB text (target < 16 ms):\n"
                    "    within the window (repaint)        %s\n"
                    "    moving the window (reads a row)    %s\n",
                    rows, megabytes, qPrintable(within.text()), qPrintable(moving.text()));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qint64 rows = 10'000'000;
    bool longValuesOnly = false;
    LongValues longValues;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            rows = 1'000'000;
        } else if (std::strcmp(argv[i], "--smoke") == 0) {
            rows = 1'000;
            longValues = {3, {1}};
        } else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            rows = QByteArray(argv[++i]).toLongLong();
        } else if (std::strcmp(argv[i], "--long-values") == 0) {
            longValuesOnly = true;
        } else {
            std::fprintf(stderr, "gridbench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (rows < 1) {
        std::fprintf(stderr, "gridbench: --rows needs a count of at least 1\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argv[0]);

    // Static, so that a run that stops early (std::exit) removes it too.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("velmora.db"));
    QDir::setCurrent(folder.path());  // the standard database is velmora.db in the working folder
    if (longValuesOnly) {
        measure::openWindow();
        std::printf("window, long values:\n");
        measureLongValues(path, longValues);
        return 0;
    }
    QElapsedTimer build;
    build.start();
    buildTable(path, rows);
    std::printf("table t: %lld rows, %.0f MB, built in %.1f s\n", static_cast<long long>(rows),
                double(QFileInfo(path).size()) / (1 << 20), double(build.elapsed()) / 1000);
    std::fflush(stdout);

    const CApiFigures c = measureCApi(path);
    std::printf("C API (median of 3):  prepare %.2f ms, first 50 rows %.2f ms, to the end in own types %.0f ms, as text %.0f ms\n",
                c.prepare, c.first50, c.ownTypes, c.asText);
    std::printf("C API, count then the last 50 rows by LIMIT ... OFFSET (median of 3): %.0f ms (the count %.0f ms)\n",
                c.countThenOffset, c.counting);
    const double shell = measureShell(path);
    std::printf("sqlite3 shell to /dev/null: %.0f ms\n", shell);
    std::fflush(stdout);

    const WindowFigures w = measureWindow();
    std::printf("window: last row shown \"%s\"\n", qPrintable(w.lastLine));
    measure::checkLastRow(w, rows);
    std::printf("  click to first screen  %8.1f ms   (target < 30 ms; C API first 50 rows x %.1f)\n", w.firstScreen,
                w.firstScreen / c.first50);
    std::printf("  Ctrl+End               %8.0f ms   = %.2f x count then LIMIT ... OFFSET (target <= 1.0), "
                "%.3f x C API own types (target <= 0.15), %.3f x as text, %.3f x sqlite3 shell\n",
                w.ctrlEnd, w.ctrlEnd / c.countThenOffset, w.ctrlEnd / c.ownTypes, w.ctrlEnd / c.asText,
                shell > 0 ? w.ctrlEnd / shell : 0.0);
    std::printf("  100 x Page Up from it  %8.1f ms   (%.2f ms each)\n", w.pageUpsFromEnd, w.pageUpsFromEnd / 100);
    std::printf("  Ctrl+Home after it     %8.2f ms   (target < 10 ms)\n", w.ctrlHome);
    std::printf("  100 x Page Down        %8.1f ms   (%.2f ms each)\n", w.pageDowns, w.pageDowns / 100);
    std::printf("memory: before the click %.1f MB resident; after %.1f MB resident, peak %.1f MB; "
                "peak growth %.1f MB (target < 32 MB)\n",
                w.before.rssMB, w.after.rssMB, w.after.peakMB, w.after.peakMB - w.before.rssMB);
    const Rounds r = ctrlEndRounds(path);
    std::printf("  Ctrl+End, 3 alternating rounds (medians): watched for Esc and progress %.0f ms = %.3f x C API "
                "own types; unwatched %.0f ms = %.3f x; watching costs %+.1f %% (target within 5 %%)\n"
                "    count then LIMIT ... OFFSET between them %.0f ms: watched Ctrl+End = %.2f x it (target <= 1.0)\n",
                r.watched, r.watched / c.ownTypes, r.unwatched, r.unwatched / c.ownTypes,
                (r.watched / r.unwatched - 1) * 100, r.reference, r.watched / r.reference);
    // random() keeps a query from being read again by position: it is stepped
    // to its end and every row kept, as every query was before.
    const double stepped = ctrlEndIn(true, QStringLiteral("SELECT * FROM t WHERE random() IS NOT NULL"));
    std::printf("  Ctrl+End of SELECT * FROM t WHERE random() IS NOT NULL (stepped to the end) %.0f ms = %.2f x C API "
                "own types\n",
                stepped, stepped / c.ownTypes);
    std::printf("window, long values:\n");
    measureLongValues(path, longValues);
    return 0;
}
