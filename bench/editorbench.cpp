// Large statement files and long values in the real window (offscreen):
// opening files of 100 MB of ordinary lines, 100 MB of 1 MB lines (as a
// database dump has) and 50 MB in one line, with the process's memory and
// where the time goes; moving and typing in them key by key, each key with
// its repaint; saving them back; then F2 on values of 10 MB and 100 MB in the
// grid. Prints figures; checks only that a file saved back is the file opened.
//
//   editorbench [--files | --values]     (both by default)
//   editorbench --smoke                  every step once at a tiny size (files
//                                        of 1 MB, values of 1 and 2 MB), as the
//                                        test run does; the figures mean nothing

#include "windowbrowse.h"

#include "app/Unit1.h"
#include "statementfiles/statementread.h"
#include "platform/application/application.h"
#include "platform/dialogs/filedialog.h"
#include "platform/grid/gridcelleditor.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

using measure::memory;
using measure::ms;
using measure::resetPeak;

using measure::stop;

double cpuMs()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall and processor times of keys, in ms.
struct KeyTimes {
    QList<double> wall;
    QList<double> cpu;

    void time(const std::function<void()>& key)
    {
        const double before = cpuMs();
        wall << ms(key);
        cpu << cpuMs() - before;
    }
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
        return QStringLiteral("median %1 ms (processor %2), slowest %3 ms (processor %4), %5 keys")
            .arg(median(wall), 0, 'f', 2)
            .arg(median(cpu), 0, 'f', 2)
            .arg(slowest(wall), 0, 'f', 2)
            .arg(slowest(cpu), 0, 'f', 2)
            .arg(wall.size());
    }
};

QString g_dialogAnswer;   // the file the next dialog chooses

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Shape {
    const char* name;
    QByteArray line;   // with its line break, if any
    int count;
};

QByteArray fileBytes(const Shape& shape)
{
    QByteArray bytes = shape.line.repeated(shape.count);
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    return bytes;
}

void benchFile(const QString& folder, const Shape& shape)
{
    const QString path = folder + QStringLiteral("/bench.sql");
    const qint64 size = [&] {
        const QByteArray bytes = fileBytes(shape);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            stop(QStringLiteral("cannot write the file"));
        return bytes.size();
    }();
    std::printf("%s: %.3g MB\n", shape.name, double(size) / 1e6);

    // What reading the bytes alone takes, the file being in the page cache.
    readAll(path);
    const double readAlone = ms([&] { readAll(path); });

    TMemo* memo = Form1->Memo1;
    memo->SetText(QString());
    const measure::Memory before = memory();
    resetPeak();
    g_dialogAnswer = path;
    const double open = ms([&] {
        QTest::mouseClick(Form1->Button6, Qt::LeftButton);
        memo->viewport()->repaint();
    });
    const measure::Memory after = memory();
    std::printf("  open (click to first screen)   %8.0f ms   (target <= 3000 ms; reading the bytes alone %.0f ms)\n",
                open, readAlone);
    std::printf("  memory: peak growth %.0f MB = %.2f x the file (target <= 4), held after %.0f MB\n",
                after.peakMB - before.rssMB, (after.peakMB - before.rssMB) * (1 << 20) / double(size),
                after.rssMB - before.rssMB);

    // Where the time goes: the read into the editor's form, and measuring it.
    double reading = 0;
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        MemoText text;
        reading = ms([&] { text = ReadStatementText(fd, size, path, [](qint64, qint64) { return true; }); });
        ::close(fd);
        const double measuring = ms([&] { memo->SetContent(std::move(text)); });
        const double painting = ms([&] { memo->viewport()->repaint(); });
        std::printf("    of which reading, folding line breaks, indexing lines %.0f ms; measuring the lines %.0f ms; "
                    "first paint %.2f ms\n",
                    reading, measuring, painting);
    }

    // Saved back as it was opened.
    g_dialogAnswer = folder + QStringLiteral("/again.sql");
    const double save = ms([] { QTest::mouseClick(Form1->Button5, Qt::LeftButton); });
    const bool same = readAll(g_dialogAnswer) == fileBytes(shape);
    std::printf("  save                           %8.0f ms   saved back byte for byte: %s\n", save, same ? "yes" : "NO");
    if (!same)
        stop(QStringLiteral("the file saved back is not the file opened"));
    QFile::remove(g_dialogAnswer);

    memo->setFocus();
    const auto key = [memo](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(memo, k, modifiers);
        memo->viewport()->repaint();
    };
    KeyTimes moving;
    moving.time([&] { key(Qt::Key_Home, Qt::ControlModifier); });
    for (int i = 0; i < 50; ++i)
        moving.time([&] { key(Qt::Key_Down); });
    for (int i = 0; i < 20; ++i)
        moving.time([&] { key(Qt::Key_PageDown); });
    for (const Qt::Key k : {Qt::Key_End, Qt::Key_Home, Qt::Key_End})
        moving.time([&] { key(k); });
    for (int i = 0; i < 30; ++i)
        moving.time([&] { key(Qt::Key_Left); });
    for (int i = 0; i < 20; ++i)
        moving.time([&] { key(Qt::Key_Up); });
    moving.time([&] { key(Qt::Key_End, Qt::ControlModifier); });
    moving.time([&] { key(Qt::Key_Home, Qt::ControlModifier); });
    std::printf("  moving keys (target < 16 ms)   %s\n", qPrintable(moving.text()));

    // Typing at the start, in the middle of the text (in a long line, the
    // middle of one) and at the end, then Backspace.
    KeyTimes typing;
    const auto type = [&](int keys) {
        for (int i = 0; i < keys; ++i)
            typing.time([&] { key(Qt::Key(Qt::Key_A + i % 26)); });
    };
    key(Qt::Key_Home, Qt::ControlModifier);
    type(40);
    memo->Select(memo->Content().size() / 2, memo->Content().size() / 2);
    memo->viewport()->repaint();
    type(40);
    key(Qt::Key_End, Qt::ControlModifier);
    type(40);
    for (int i = 0; i < 20; ++i)
        typing.time([&] { key(Qt::Key_Backspace); });
    std::printf("  typing keys (target < 16 ms)   %s\n", qPrintable(typing.text()));
    memo->SetText(QString());
    QFile::remove(path);
    std::fflush(stdout);
}

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

void benchValue(int megabytes)
{
    const QByteArray table = "value" + QByteArray::number(megabytes);
    sqlite3* db = nullptr;
    check(sqlite3_open("velmora.db", &db), db, "open");
    const QByteArray sql = "CREATE TABLE " + table + "(v TEXT); INSERT INTO " + table +
                           " SELECT printf('%.*c', " + QByteArray::number(megabytes * 1000 * 1000) + ", 'x') || 'END';";
    check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db, "long value");
    sqlite3_close(db);

    Form1->Memo1->SetText(QStringLiteral("SELECT v FROM ") + QString::fromLatin1(table));
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    if (!Form1->Query1->Active())
        stop(QStringLiteral("the query did not open"));
    TDBGrid* grid = Form1->DBGrid1;
    grid->setFocus();
    grid->viewport()->repaint();
    QGuiApplication::clipboard()->clear();

    const measure::Memory before = memory();
    resetPeak();
    GridCellEditor* editor = grid->InplaceEditor();
    const double open = ms([&] {
        QTest::keyClick(grid, Qt::Key_F2);
        editor->repaint();
    });
    const measure::Memory opened = memory();
    KeyTimes repaints;
    for (int i = 0; i < 20; ++i)
        repaints.time([&] { editor->repaint(); });
    KeyTimes keys;
    for (const Qt::Key k : {Qt::Key_Home, Qt::Key_End, Qt::Key_Home, Qt::Key_Right, Qt::Key_End})
        keys.time([&] {
            QTest::keyClick(editor, k);
            editor->repaint();
        });
    const double copy = ms([&] {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        editor->repaint();
    });
    const measure::Memory after = memory();
    const bool whole = QGuiApplication::clipboard()->text().size() == megabytes * 1000 * 1000 + 3;
    // Again on the same value: the first F2 is the first to read the memory
    // the result's spool has just filled with the value.
    QTest::keyClick(editor, Qt::Key_Escape);
    const double again = ms([&] {
        QTest::keyClick(grid, Qt::Key_F2);
        editor->repaint();
    });
    std::printf("F2 on a %d MB value:\n"
                "  F2 to the editor painted       %8.2f ms   (target < 100 ms); again %.2f ms\n"
                "  repaint (target < 16 ms)       %s\n"
                "  Home, End, Right               %s\n"
                "  Ctrl+A, Ctrl+C                 %8.2f ms   clipboard holds the whole value: %s\n"
                "  memory: open %.0f MB; with the copy, peak growth %.0f MB = %.2f x the value (target <= 3)\n",
                megabytes, open, again, qPrintable(repaints.text()), qPrintable(keys.text()), copy, whole ? "yes" : "NO",
                opened.peakMB - before.rssMB, after.peakMB - before.rssMB,
                (after.peakMB - before.rssMB) * (1 << 20) / (megabytes * 1e6));
    QTest::keyClick(editor, Qt::Key_Escape);
    Form1->Query1->Close();
    QGuiApplication::clipboard()->clear();
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    bool files = true;
    bool values = true;
    int fileMB = 100;                  // the one-line file is half as long
    QList<int> valueMB{10, 100};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0) {
            values = false;
        } else if (std::strcmp(argv[i], "--values") == 0) {
            files = false;
        } else if (std::strcmp(argv[i], "--smoke") == 0) {
            fileMB = 1;
            valueMB = {1, 2};
        } else {
            std::fprintf(stderr, "editorbench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argv[0]);
    // Static, so that a run that stops early (std::exit) removes it too.
    static QTemporaryDir folder;
    QDir::setCurrent(folder.path());   // the standard database is velmora.db there
    measure::openWindow();
    SetFileDialogInterceptor([](const TFileDialog&) { return std::optional<FileDialogChoice>({g_dialogAnswer, 1}); });

    if (files) {
        const QByteArray ordinary = QByteArray("SELECT * FROM t WHERE a = 1 -- ").append(QByteArray(67, 'x')).append("\r\n");
        const QByteArray values = QByteArray("(1234, '\xCF\xF0\xE8\xE2\xE5\xF2', 5.5),\t");
        const QByteArray dumpLine =
            QByteArray("INSERT INTO t VALUES ").append(values.repeated((1 << 20) / values.size())).append("\r\n");
        const QByteArray mb = QByteArray::number(fileMB);
        const QByteArray ordinaryName = mb + " MB of ordinary lines (100 bytes each)";
        const QByteArray dumpName = mb + " MB of 1 MB lines (a dump)";
        const QByteArray oneLineName = QByteArray::number(fileMB / 2.0) + " MB in one line";
        const Shape shapes[] = {
            {ordinaryName.constData(), ordinary, fileMB * 10 * 1000},
            {dumpName.constData(), dumpLine, fileMB},
            {oneLineName.constData(), values.repeated(fileMB * 500 * 1000 / values.size()), 1},
        };
        for (const Shape& shape : shapes)
            benchFile(folder.path(), shape);
    }
    if (values)
        for (const int megabytes : valueMB)
            benchValue(megabytes);
    return 0;
}
