// Long work held open until the test lets it end: another program (the
// sqlite3 shell) holds the write lock of a SQLite database, so a write of the
// program under test waits for it, asking its work check as it waits (the
// window paints, input is held), until open() lets the lock go; the write
// then ends as it would have. Nothing here depends on how fast the machine is.
#pragma once

#include <QProcess>
#include <QString>

class WriteGate {
public:
    // The other program has taken the lock when this returns (closed()).
    explicit WriteGate(const QString& databasePath)
    {
        m_shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), databasePath});
        if (!m_shell.waitForStarted(kBoundMs))
            return;
        // With .bail on a refused BEGIN ends the shell before it says so.
        m_shell.write(".bail on\nBEGIN EXCLUSIVE;\n.print holding\n");
        QByteArray said;
        while (!said.contains("holding\n") && m_shell.waitForReadyRead(kBoundMs))
            said += m_shell.readAllStandardOutput();
        m_closed = said.contains("holding\n");
    }
    ~WriteGate() { open(); }
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

    bool closed() const { return m_closed; }

    // The shell ends without committing, and its lock goes with it: when this
    // returns, the next attempt of the waiting write succeeds.
    void open()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(kBoundMs))
            m_shell.kill();
        m_shell.waitForFinished(kBoundMs);
        m_closed = false;
    }

private:
    // Only a bound for a program that hangs, never a pace.
    static constexpr int kBoundMs = 30000;

    QProcess m_shell;
    bool m_closed = false;
};
