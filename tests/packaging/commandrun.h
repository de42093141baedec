// Runs a command-line tool to its end for the packaging tests and keeps what
// it printed, so a check can show the tool's own words when it fails.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;

    bool succeeded() const { return exitCode == 0; }
    QByteArray report() const { return (out + err).toLocal8Bit(); }
};

inline CommandRun RunCommand(const QString& program, const QStringList& arguments, int timeout = 120000)
{
    QProcess process;
    // Tools are asked in one language, so their texts can be compared.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    CommandRun run;
    if (!process.waitForStarted()) {
        run.err = program + QStringLiteral(": could not be started");
        return run;
    }
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        run.err = program + QStringLiteral(": did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}
