// Start-up and end of the program, each in a process of its own: arguments
// are ignored, closing gives exit code 0, a failure before the message loop
// gives the "Application Error" box and exit code 1.
#include <QProcess>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT
private:
    struct Run {
        int exitCode;
        QProcess::ExitStatus status;
        QStringList lines;
    };

    static Run run(const QStringList& arguments, QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(STARTUP_PROBE), arguments);
        if (!process.waitForFinished(30000))
            process.kill();
        QStringList lines;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            lines << line;
        return {process.exitCode(), process.exitStatus(), lines};
    }

private slots:
    void closingEndsWithZero()
    {
        const Run r = run({QStringLiteral("normal")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.lines.contains(QStringLiteral("title: Velmora 1.0")));
        QCOMPARE(r.lines.last(), QStringLiteral("ended"));
    }

    // Qt would otherwise act on these: another platform and style, right to
    // left, a window title.
    void argumentsIgnored()
    {
        const Run r = run({QStringLiteral("normal"), QStringLiteral("-platform"), QStringLiteral("minimal"),
                           QStringLiteral("-style"), QStringLiteral("windows"), QStringLiteral("-reverse"),
                           QStringLiteral("-qwindowtitle"), QStringLiteral("other"), QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.lines.contains(QStringLiteral("platform: offscreen")), qPrintable(r.lines.join(u'\n')));
        QVERIFY(r.lines.contains(QStringLiteral("arguments: 1")));
        QVERIFY(r.lines.contains(QStringLiteral("style: fusion")));
        QVERIFY(r.lines.contains(QStringLiteral("direction: ltr")));
        QVERIFY(r.lines.contains(QStringLiteral("title: Velmora 1.0")));
    }

    void failureBeforeTheLoop_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("box");
        QTest::newRow("design") << "broken-design"
                                << "box: Application Error | Exception EProbeFailure in module startupprobe.\n"
                                   "Design resource not found. | 3";
        QTest::newRow("standard") << "standard-failure"
                                  << "box: Application Error | Exception std::runtime_error in module "
                                     "startupprobe.\nresource limit. | 3";
    }
    void failureBeforeTheLoop()
    {
        QFETCH(QString, probe);
        QFETCH(QString, box);
        const Run r = run({probe});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        const QString out = r.lines.join(u'\n');
        QVERIFY2(out.contains(box), qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("ended")));
    }

    void noDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(STARTUP_PROBE), {QStringLiteral("normal")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QStringList err = QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(err, QStringList{QStringLiteral("startupprobe: no display to show the window on (DISPLAY is not set).")});
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
