// Browsing a large MariaDB table in the real window, against the mariadb
// command-line client printing the same result to /dev/null with its default
// settings (the whole result held in memory) and with --quick (rows printed
// as they come). Builds bench_rows(id, name, amount DECIMAL(12,2), created
// DATETIME, flag) in the test server's database shop, runs
// SELECT * FROM ":velmora_maria:bench_rows" from the editor and times the
// first screen, Ctrl+End, 100 x Page Up from the end, Ctrl+Home and
// 100 x Page Down, with the process's memory before and after. Prints
// figures; asserts nothing. Runs beside the throwaway server:
//
//   scripts/mariadb-test-server.sh build/bench/mariabench [--quick] [--rows N] [--smoke]
//
// (10,000,000 rows; --quick 1,000,000; --smoke runs every step once on 1,000
// rows, as the test run does, and its figures mean nothing.)
#include "windowbrowse.h"

#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "engine/router/engines.h"
#include "platform/application/application.h"
#include "platform/dialogs/logindialog.h"
#include "query/session.h"
#include "tests/engine/mariadb/mariashop.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

using measure::ms;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "mariabench: %s\n", qPrintable(what));
    std::exit(2);
}

void buildTable(qint64 rows)
{
    MariaShop shop;
    shop.connect();
    for (const QByteArray& sql :
         {QByteArray("CREATE OR REPLACE TABLE bench_rows (id BIGINT PRIMARY KEY, name VARCHAR(40), "
                     "amount DECIMAL(12,2), created DATETIME, flag BOOLEAN) ENGINE=InnoDB"),
          "INSERT INTO bench_rows SELECT seq, CONCAT('name ', seq), (seq % 100000) / 100 - 250, "
          "'2024-01-01' + INTERVAL seq SECOND, seq % 2 FROM seq_1_to_" + QByteArray::number(rows)}) {
        const QString error = shop.exec(sql);
        if (!error.isEmpty())
            fail(error);
    }
}

struct ClientFigures {
    double ms = -1;
    double peakMB = 0;   // the largest client so far
};

ClientFigures measureClient(const QStringList& settings)
{
    QProcess client;
    client.setStandardOutputFile(QStringLiteral("/dev/null"));
    QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"),
                          QStringLiteral("-P") + qEnvironmentVariable("VELMORA_TEST_MARIADB_PORT"),
                          QStringLiteral("-uvelmora"),
                          QStringLiteral("-p") + qEnvironmentVariable("VELMORA_TEST_MARIADB_PASSWORD")};
    arguments << settings << QStringLiteral("shop") << QStringLiteral("-e")
              << QStringLiteral("SELECT * FROM bench_rows");
    ClientFigures f;
    QElapsedTimer timer;
    timer.start();
    client.start(QStringLiteral("mariadb"), arguments);
    if (!client.waitForFinished(-1) || client.exitCode() != 0)
        fail(QStringLiteral("mariadb failed: ") + QString::fromLocal8Bit(client.readAllStandardError()));
    f.ms = double(timer.nsecsElapsed()) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    f.peakMB = double(usage.ru_maxrss) / 1024;
    return f;
}

struct WindowFigures : measure::BrowseFigures {
    double connect = 0;
    qint64 rowsRead = 0;
};

WindowFigures measureWindow()
{
    WindowFigures f;
    measure::openWindow();
    SetLoginDialogInterceptor([](TLoginDialog& dialog) {
        dialog.Password->setText(qEnvironmentVariable("VELMORA_TEST_MARIADB_PASSWORD"));
        dialog.OKButton->click();
    });
    // The first run on the alias connects and logs in; it is timed on its own.
    measure::setStatement(QStringLiteral("SELECT 1 FROM \":velmora_maria:bench_rows\" LIMIT 1"));
    f.connect = ms(measure::clickRun);
    if (!Form1->Query1->Active())
        fail(QStringLiteral("the first query did not open"));
    measure::setStatement(QStringLiteral("SELECT * FROM \":velmora_maria:bench_rows\""));
    static_cast<measure::BrowseFigures&>(f) = measure::browseResult();
    f.rowsRead = Form1->Query1->RowsReadFromEngine();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    qint64 rows = 10'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            rows = 1'000'000;
        else if (std::strcmp(argv[i], "--smoke") == 0)
            rows = 1'000;
        else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = QByteArray(argv[++i]).toLongLong();
        else
            fail(QStringLiteral("unknown argument ") + QString::fromLocal8Bit(argv[i]));
    }
    if (rows < 1)
        fail(QStringLiteral("--rows needs a count of at least 1"));
    if (!mariatest::missing().isEmpty())
        fail(mariatest::missing());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argv[0]);

    QElapsedTimer build;
    build.start();
    buildTable(rows);
    std::printf("table bench_rows: %lld rows, built in %.1f s\n", static_cast<long long>(rows),
                double(build.elapsed()) / 1000);
    std::fflush(stdout);

    const ClientFigures quick = measureClient({QStringLiteral("--quick")});
    std::printf("mariadb --quick to /dev/null: %.0f ms, peak %.0f MB\n", quick.ms, quick.peakMB);
    std::fflush(stdout);
    const ClientFigures whole = measureClient({});
    std::printf("mariadb to /dev/null, default: %.0f ms, peak %.0f MB\n", whole.ms, whole.peakMB);
    std::fflush(stdout);

    const WindowFigures w = measureWindow();
    std::printf("window: last row shown \"%s\"; rows read from the server %lld\n", qPrintable(w.lastLine),
                static_cast<long long>(w.rowsRead));
    measure::checkLastRow(w, rows);
    std::printf("  first run on the alias (connect, log in)  %8.1f ms\n", w.connect);
    std::printf("  click to first screen  %8.1f ms   (target < 100 ms)\n", w.firstScreen);
    std::printf("  Ctrl+End               %8.0f ms   = %.2f x mariadb --quick (target <= 1.0), %.2f x default\n",
                w.ctrlEnd, w.ctrlEnd / quick.ms, w.ctrlEnd / whole.ms);
    std::printf("  100 x Page Up from it  %8.1f ms   (%.2f ms each, rows from the spool)\n", w.pageUpsFromEnd,
                w.pageUpsFromEnd / 100);
    std::printf("  Ctrl+Home after it     %8.2f ms\n", w.ctrlHome);
    std::printf("  100 x Page Down        %8.1f ms   (%.2f ms each)\n", w.pageDowns, w.pageDowns / 100);
    std::printf("memory: before the click %.1f MB resident; after %.1f MB resident, peak %.1f MB; "
                "peak growth %.1f MB (target < 32 MB)\n",
                w.before.rssMB, w.after.rssMB, w.after.peakMB, w.after.peakMB - w.before.rssMB);
    SetLoginDialogInterceptor(nullptr);
    return 0;
}
