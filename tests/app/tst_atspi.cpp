// The real program read over AT-SPI, as a screen reader reads it: on its own
// X display (Xvfb), session bus and accessibility bus, a reader
// (atspireader.py) reads the editor's text, caret and selection, presses
// "SQL-Запрос" and reads the grid's titles, cells and current cell. The editor
// and the grid used to be bare fillers without text. Skipped where the
// machine lacks the bus or the reader.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char* const kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

}  // namespace

class tst_atspi : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_bus;
    QProcess m_accessibilityBus;
    QProcess m_program;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();

    // The first line a process prints: a display number, a bus address;
    // empty when it ends first.
    static QString firstLine(QProcess& process)
    {
        // Call this only after waitForStarted: a process still starting is not Running, and the
        // loop would end at once. The 1000 ms bound a single wait; the loop goes on until a whole
        // line is there or the process ends.
        while (!process.canReadLine() && process.state() == QProcess::Running)
            process.waitForReadyRead(1000);
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "dbus-daemon"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        // The launcher lies outside the usual PATH folders, so the file itself is looked for.
        if (!QFile::exists(QString::fromLatin1(kBusLauncher)))
            QSKIP("at-spi2-core is not installed");
        // The same interpreter later runs the reader, so what it can import here the reader can
        // import too.
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
        // The wait also fails when the interpreter cannot be started, and an exit code means
        // something only after a normal exit.
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("python3-pyatspi is not installed");
        QVERIFY(m_home.isValid());
    }

    void cleanupTestCase()
    {
        // Clients end before the servers they are connected to: the program first, the display
        // last. Processes that were never started are passed over.
        for (QProcess* p : {&m_program, &m_accessibilityBus, &m_bus, &m_server}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    }

    void readsTheWindow()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        QVERIFY(m_server.waitForStarted());
        // The server writes its number once it takes connections, so this line is also the sign
        // that it is ready. A number 5 gives DISPLAY ":5".
        const QString display = firstLine(m_server);
        QVERIFY2(!display.isEmpty(), "Xvfb did not start");
        // Without forking the daemon stays this test's own child, so that cleanupTestCase can end
        // it.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        const QString address = firstLine(m_bus);
        QVERIFY2(!address.isEmpty(), "the session bus did not start");

        // A platform set for the test run, or a Wayland session, would keep the program's window
        // off the Xvfb display.
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.insert(QStringLiteral("DISPLAY"), u':' + display);
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        // An inherited address would lead the program and the reader to the accessibility bus of
        // the surrounding session.
        m_env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        // The process gets a copy of the environment, so all changes to m_env must come before
        // this.
        m_accessibilityBus.setProcessEnvironment(m_env);
        m_accessibilityBus.start(QString::fromLatin1(kBusLauncher), {QStringLiteral("--launch-immediately")});
        QVERIFY(m_accessibilityBus.waitForStarted());

        // Only the program gets these switches: they turn Qt's accessibility bridge on without a
        // screen reader being announced on the session.
        QProcessEnvironment programEnv = m_env;
        programEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        programEnv.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        m_program.setProcessEnvironment(programEnv);
        // Files the program opens by relative name land in the temporary folder, which goes away
        // with the test object.
        m_program.setWorkingDirectory(m_home.path());
        m_program.start(QStringLiteral(VELMORA_PROGRAM), {});
        QVERIFY(m_program.waitForStarted());

        QProcess reader;
        reader.setProcessEnvironment(m_env);
        reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ATSPI_READER)});
        QVERIFY(reader.waitForFinished(180000));
        const QString read = QString::fromUtf8(reader.readAllStandardOutput());
        // On failure the message carries both what the reader had read so far and its error
        // output.
        QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
                 qPrintable(read + QString::fromUtf8(reader.readAllStandardError())));
        // Offsets count from 0 and a line break is one character: the first line has 29, so the
        // second starts at 30 and, with 25 more, ends at 55, where the caret stands. Offset 35
        // lies just after UNION, inside that second line. The selection 7-15 covers "1 AS id,",
        // its end not included. The doubled backslash expects the reader to print the break as a
        // backslash and an n.
        QCOMPARE(read, QStringLiteral("editor: \"SELECT 1 AS id, 'abc' AS name\\nUNION ALL SELECT 2, 'def'\", 55 characters, caret 55\n"
                                      "line at 35: \"UNION ALL SELECT 2, 'def'\" 30-55\n"
                                      "selection: 7-15\n"
                                      "titles: id, name\n"
                                      "header of column 2: name\n"
                                      "row 1: 1, abc\n"
                                      "row 2: 2, def\n"
                                      "current cell: 1 (table cell)\n"));
    }
};

QTEST_MAIN(tst_atspi)
#include "tst_atspi.moc"
