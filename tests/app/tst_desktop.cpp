// The real program on a real X display (Xvfb), with and without a window
// manager: where its window opens, how large it and its controls are with the
// frame and at another resolution, and that closing it ends the process, also
// during long work.
#include "tests/sqlitefile.h"
#include "tests/support/faults/writegate.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Runs a command to its end and returns its standard output.
QString output(const QString& program, const QStringList& arguments, const QString& display, int timeout = 15000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int field(const QString& text, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The client area of a top-level window in root coordinates.
QRect clientArea(const QString& id, const QString& display)
{
    const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, display);
    return QRect(field(info, QStringLiteral("Absolute upper-left X")), field(info, QStringLiteral("Absolute upper-left Y")),
                 field(info, QStringLiteral("Width")), field(info, QStringLiteral("Height")));
}

// The window's client area as the server shows it.
QImage shot(const QString& id, const QString& display)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("import"), {QStringLiteral("-window"), id, QStringLiteral("png:-")});
    if (!process.waitForFinished(15000))
        process.kill();
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

// The columns a control covers on row y of the client area: from the first
// pixel that differs from the window's background at its left edge to the
// last one before the background starts again at rightLimit or before.
QString spanOnRow(const QImage& image, int y, int rightLimit)
{
    if (image.isNull() || y >= image.height())
        return QStringLiteral("no image");
    const QRgb background = image.pixel(1, y);
    int left = 1;
    while (left < image.width() && image.pixel(left, y) == background)
        ++left;
    int right = qMin(rightLimit, image.width() - 1);
    while (right > left && image.pixel(right, y) == background)
        --right;
    return QStringLiteral("x %1, width %2").arg(left).arg(right - left + 1);
}

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private:
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_program;
    QString m_display;

    void startProgram(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_program.setProcessEnvironment(env);
        m_program.start(QStringLiteral(VELMORA_PROGRAM), arguments);
        QVERIFY(m_program.waitForStarted());
    }

    QString findWindow()
    {
        return output(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Velmora 1.0$")},
                      m_display)
            .section(u'\n', 0, 0)
            .trimmed();
    }

    void startWindowManager()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.start(QStringLiteral("openbox"), {});
        QVERIFY(m_windowManager.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(output(QStringLiteral("xprop"),
                                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, m_display)
                                     .contains(QStringLiteral("window id")),
                                 10000);
    }

    // The window manager's frame: left, right, top, bottom; empty while unknown.
    QList<int> frameExtents(const QString& id)
    {
        const QString extents =
            output(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}, m_display);
        if (!extents.contains(u'='))
            return {};
        QList<int> margins;
        for (const QString& part : extents.section(u'=', 1).split(u','))
            margins << part.trimmed().toInt();
        return margins.size() == 4 ? margins : QList<int>{};
    }

    // Where the grid (row 100) and the editor (row 230) stand on the client
    // area; the right edge is looked for up to rightLimit.
    QString controlSpans(const QString& id, int rightLimit)
    {
        const QImage image = shot(id, m_display);
        return QStringLiteral("grid %1; editor %2")
            .arg(spanOnRow(image, 100, rightLimit), spanOnRow(image, 230, rightLimit));
    }

    void doubleClickAt(int x, int y)
    {
        output(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                QStringLiteral("1")},
               m_display);
    }

    // The visible windows named name, any name when empty.
    int windowsNamed(const QString& name)
    {
        return output(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       name.isEmpty() ? QStringLiteral(".") : u'^' + name + u'$'},
                      m_display)
            .split(u'\n', Qt::SkipEmptyParts)
            .size();
    }

    // The rightmost dark pixel (text, the caret) of the editor's first line,
    // left of where its scroll bar stands at the design width.
    static int editorTextEnd(const QImage& image)
    {
        int end = -1;
        for (int y = 180; y < 192 && y < image.height(); ++y)
            for (int x = 12; x < 340 && x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 96)
                    end = qMax(end, x);
        return end;
    }

    void expectExitCodeZero()
    {
        QVERIFY(m_program.waitForFinished(15000));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop", "openbox", "import"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }

    void init()
    {
        // The server picks a free display itself and reports its number. It
        // keeps root properties (resources) when its last client leaves.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(m_server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 15000);
        const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb did not start");
        m_display = u':' + number;
    }

    void cleanup()
    {
        m_program.setWorkingDirectory(QString());   // a test's folder is gone with it
        for (QProcess* p : {&m_program, &m_windowManager, &m_server}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    }

    // Without a window manager the outer frame is the client area itself.
    void withoutWindowManager()
    {
        startProgram({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-geometry"),
                      QStringLiteral("100x100+0+0"), QStringLiteral("-reverse")});
        const QString id = findWindow();
        QVERIFY2(!id.isEmpty(), "the window did not appear on the display");
        QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display), QRect(192, 114, 397, 342), 5000);
        // "Выход" at 336, 272, 43 x 25 in the client area.
        output(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("357"),
                QStringLiteral("284"), QStringLiteral("click"), QStringLiteral("1")},
               m_display);
        expectExitCodeZero();
    }

    // Under a file-size limit, Ctrl+End over a large result or a statement
    // that grew the database used to end the program by the signal: it is
    // ignored from the start, so such a write fails and is reported.
    void fileSizeSignalIgnored()
    {
        startProgram({});
        QVERIFY2(!findWindow().isEmpty(), "the window did not appear on the display");
        QFile status(QStringLiteral("/proc/%1/status").arg(m_program.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QString ignored = QString::fromLatin1(status.readAll()).section(QStringLiteral("SigIgn:"), 1).section(u'\n', 0, 0);
        QVERIFY2(ignored.trimmed().toULongLong(nullptr, 16) & (1ull << (SIGXFSZ - 1)), qPrintable(ignored));
    }

    // With one the frame is inside the outer bounds; Alt+F4 closes.
    void withWindowManager()
    {
        startWindowManager();

        startProgram({});
        const QString id = findWindow();
        QVERIFY2(!id.isEmpty(), "the window did not appear on the display");
        QString extents;
        QTRY_VERIFY_WITH_TIMEOUT(
            (extents = output(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")},
                              m_display))
                .contains(u'='),
            5000);
        const QStringList margins = extents.section(u'=', 1).split(u',');
        QCOMPARE(margins.size(), 4);
        const int left = margins[0].trimmed().toInt(), right = margins[1].trimmed().toInt();
        const int top = margins[2].trimmed().toInt(), bottom = margins[3].trimmed().toInt();
        QVERIFY(top > 0);
        const QRect normal(192 + left, 114 + top, 397 - left - right, 342 - top - bottom);
        QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display), normal, 5000);

        // A double click on the title bar maximizes, another restores: the
        // window comes back where it was, as large as it was.
        const auto doubleClickTitle = [&](int y) {
            output(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("300"), QString::number(y), QStringLiteral("click"),
                    QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                    QStringLiteral("1")},
                   m_display);
        };
        doubleClickTitle(114 + top / 2);
        QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display).width(), 1024, 5000);
        doubleClickTitle(clientArea(id, m_display).top() / 2);
        QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display), normal, 5000);
        QTest::qWait(300);
        QCOMPARE(clientArea(id, m_display), normal);

        output(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id, QStringLiteral("key"),
                QStringLiteral("alt+F4")},
               m_display);
        expectExitCodeZero();
    }

    // Alt+F4 during work waits for the work like any input: a write ends and
    // stays, a run goes on until Esc stops it; the box says how the work
    // ended, and once it is closed the window closes and the program ends.
    // A close used to stop the work, and a write was rolled back without a
    // word; before that, a statement that ran for ever froze the window for
    // good, Alt+F4 included.
    void altF4WaitsForTheWork_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("esc");
        QTest::addColumn<qint64>("rowsWritten");
        QTest::newRow("a write") << QStringLiteral("INSERT INTO big SELECT i FROM (WITH RECURSIVE c(i) AS (SELECT 1 "
                                                   "UNION ALL SELECT i + 1 FROM c LIMIT 1000000) SELECT i FROM c) "
                                                   "WHERE length(printf('%.*c', 500 + i % 2, 'x')) > 0")
                                 << false << qint64(1000000);
        QTest::newRow("a run that Esc stops")
            << QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                              "SELECT i FROM c)")
            << true << qint64(0);
    }
    void altF4WaitsForTheWork()
    {
        QFETCH(QString, statement);
        QFETCH(bool, esc);
        QFETCH(qint64, rowsWritten);
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("velmora.db"));
        QCOMPARE(sqlitefile::exec(database, "CREATE TABLE big(i INTEGER)"), QString());
        m_program.setWorkingDirectory(folder.path());
        startWindowManager();
        startProgram({});
        const QString id = findWindow();
        QVERIFY2(!id.isEmpty(), "the window did not appear on the display");
        const auto xdotool = [&](const QStringList& arguments) { output(QStringLiteral("xdotool"), arguments, m_display); };
        const auto clickAt = [&](int x, int y) {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x), QString::number(y),
                     QStringLiteral("click"), QStringLiteral("1")});
        };
        const auto windowsShown = [&] {
            return output(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^Velmora 1.0$")},
                          m_display)
                .split(u'\n', Qt::SkipEmptyParts)
                .size();
        };
        // The editor is at 8,176 of the client area, "SQL-Запрос" at 8,272,
        // the grid at 8,8 (161 high).
        clickAt(60, 200);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), statement});
        const QRgb gridBottom = shot(id, m_display).pixel(20, 160);
        clickAt(44, 284);
        // The progress strip shows: the work goes on.
        QTRY_VERIFY_WITH_TIMEOUT(shot(id, m_display).pixel(20, 160) != gridBottom, 10000);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id, QStringLiteral("key"),
                 QStringLiteral("alt+F4")});
        if (esc) {
            QTest::qWait(500);
            QCOMPARE(windowsShown(), 1);   // the close waits, the run goes on
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        }
        // The box that says how the work ended, over the window.
        QTRY_COMPARE_WITH_TIMEOUT(windowsShown(), 2, 30000);
        QCOMPARE(m_program.state(), QProcess::Running);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        expectExitCodeZero();
        QCOMPARE(sqlitefile::integer(database, "SELECT count(*) FROM big"), rowsWritten);
    }

    // A click on a button made during work, with the pointer moved off the
    // button before the work ended, used to do nothing: the held release was
    // judged where the pointer had gone since. The work is a write waiting
    // for another program's lock, which the test lets go once the program
    // has taken the click.
    void heldClickActsWherePressed_data()
    {
        QTest::addColumn<int>("x");   // the button's centre in the client area (all at y 284)
        QTest::addColumn<QString>("acts");
        QTest::newRow("SQL-Запрос") << 44 << "runs again";
        QTest::newRow("Вставка") << 116 << "pastes";
        QTest::newRow("Сохранить") << 184 << "Save As";
        QTest::newRow("Открыть") << 256 << "Open";
        QTest::newRow("О...") << 313 << "ИНФОРМАЦЬОН";
        QTest::newRow("Выход") << 357 << "ends";
    }
    void heldClickActsWherePressed()
    {
        QFETCH(int, x);
        QFETCH(QString, acts);
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("velmora.db"));
        QCOMPARE(sqlitefile::exec(database, "PRAGMA journal_mode=WAL; CREATE TABLE t(x INTEGER)"), QString());
        m_program.setWorkingDirectory(folder.path());
        startProgram({});
        const QString id = findWindow();
        QVERIFY2(!id.isEmpty(), "the window did not appear on the display");
        const auto xdotool = [&](const QStringList& arguments) { output(QStringLiteral("xdotool"), arguments, m_display); };
        const auto clickAt = [&](int atX, int atY) {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(atX),
                     QString::number(atY), QStringLiteral("click"), QStringLiteral("1")});
        };
        // The statement, copied to the clipboard for "Вставка", the caret after it.
        clickAt(60, 200);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                 QStringLiteral("INSERT INTO t VALUES (1)")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"), QStringLiteral("ctrl+End")});
        const int textEnd = editorTextEnd(shot(id, m_display));
        QVERIFY2(textEnd > 100 && textEnd < 200, qPrintable(QString::number(textEnd)));

        WriteGate gate(database);
        QVERIFY(gate.closed());
        const QRgb gridBottom = shot(id, m_display).pixel(20, 160);
        clickAt(44, 284);
        QTRY_VERIFY_WITH_TIMEOUT(shot(id, m_display).pixel(20, 160) != gridBottom, 10000);   // the strip: it works
        // From over the grid, the click, then the pointer over the editor and
        // out of the window.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("100"), QStringLiteral("60")});
        clickAt(x, 284);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("60"), QStringLiteral("200")});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1000"), QStringLiteral("740")});
        // A resize after them: once its rule has run, the program has taken
        // all that came before it.
        xdotool({QStringLiteral("windowsize"), id, QStringLiteral("437"), QStringLiteral("342")});
        QTRY_COMPARE_WITH_TIMEOUT(controlSpans(id, 436), QStringLiteral("grid x 8, width 412; editor x 8, width 412"), 10000);
        QCOMPARE(sqlitefile::integer(database, "SELECT count(*) FROM t"), 0);
        gate.open();

        // The write ends and says so; once its box is closed, the click acts.
        QTRY_COMPARE_WITH_TIMEOUT(windowsNamed(QStringLiteral("Velmora 1.0")), 2, 30000);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (acts == QStringLiteral("ends")) {
            expectExitCodeZero();
        } else if (acts == QStringLiteral("runs again")) {
            QTRY_COMPARE_WITH_TIMEOUT(sqlitefile::integer(database, "SELECT count(*) FROM t"), 2, 30000);
        } else if (acts == QStringLiteral("pastes")) {
            QTRY_VERIFY_WITH_TIMEOUT(editorTextEnd(shot(id, m_display)) > textEnd + 100, 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(windowsNamed(acts), 1, 10000);
        }
        QCOMPARE(m_program.state() == QProcess::Running, acts != QStringLiteral("ends"));
    }

    // At 120 dpi Qt's own scaling used to enlarge the window and the 25-pixel
    // margin too (496 x 427). The font alone scales the controls; the window
    // keeps its outer size, and maximized the grid and the editor stay 25
    // short of its width.
    void resolutionScalesOnlyThroughTheFont()
    {
        output(QStringLiteral("xprop"),
               {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
                QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("Xft.dpi:\t120\n")},
               m_display);
        startWindowManager();
        startProgram({});
        const QString id = findWindow();
        QVERIFY2(!id.isEmpty(), "the window did not appear on the display");
        QTRY_VERIFY_WITH_TIMEOUT(!frameExtents(id).isEmpty(), 5000);
        const QList<int> frame = frameExtents(id);
        const QRect normal(192 + frame[0], 114 + frame[2], 397 - frame[0] - frame[1], 342 - frame[2] - frame[3]);
        QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display), normal, 5000);

        doubleClickAt(300, normal.top() - frame[2] / 2);
        QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display).width(), 1024, 5000);
        const QImage image = shot(id, m_display);
        const int left = spanOnRow(image, 100, 1023).section(u',', 0, 0).mid(2).toInt();
        QVERIFY2(left > 8, "the controls' positions did not grow with the font");
        const QString maximized = QStringLiteral("grid x %1, width 999; editor x %1, width 999").arg(left);
        QTRY_COMPARE_WITH_TIMEOUT(controlSpans(id, 1023), maximized, 5000);
    }

    // Maximized, the rule used to measure the outer width with the frame the
    // window had before, so the grid and the editor were sometimes 2 pixels
    // too wide.
    void maximizedControlsFollowTheFrame()
    {
        startWindowManager();
        startProgram({});
        const QString id = findWindow();
        QVERIFY2(!id.isEmpty(), "the window did not appear on the display");
        QTRY_VERIFY_WITH_TIMEOUT(!frameExtents(id).isEmpty(), 5000);
        const QString normal = QStringLiteral("grid x 8, width 372; editor x 8, width 372");
        QTRY_COMPARE_WITH_TIMEOUT(controlSpans(id, 394), normal, 5000);
        const auto doubleClickTitle = [&] {
            doubleClickAt(300, clientArea(id, m_display).top() - frameExtents(id).value(2) / 2);
        };
        for (int round = 0; round < 4; ++round) {
            doubleClickTitle();
            QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display).width(), 1024, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(frameExtents(id).value(0, -1) == 0 && frameExtents(id).value(1, -1) == 0, 5000);
            const QString maximized = QStringLiteral("grid x 8, width 999; editor x 8, width 999");
            QTRY_COMPARE_WITH_TIMEOUT(controlSpans(id, 1023), maximized, 5000);
            QTest::qWait(300);
            QCOMPARE(controlSpans(id, 1023), maximized);

            doubleClickTitle();
            QTRY_COMPARE_WITH_TIMEOUT(clientArea(id, m_display).width(), 395, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(controlSpans(id, 394), normal, 5000);
            QTest::qWait(300);
            QCOMPARE(controlSpans(id, 394), normal);
        }
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
