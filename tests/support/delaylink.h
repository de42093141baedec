// A server as far away as one across a network: tests/support/delayproxy.py
// run for as long as the object lives, on a free port of 127.0.0.1, passing
// every connection on to a port of the test server with a delay each way, and
// counting the round trips made through it. The script's path comes from the
// build (VELMORA_DELAY_PROXY).
#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class DelayLink {
public:
    DelayLink(int targetPort, int delayMsEachWay)
    {
        m_proxy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proxy.start(QStringLiteral("python3"),
                      {QStringLiteral(VELMORA_DELAY_PROXY), QString::number(targetPort), QString::number(delayMsEachWay),
                       QStringLiteral("--count"), countPath()});
        // The proxy's first line is its port, written once it listens.
        while (m_proxy.waitForReadyRead(30000) && !m_proxy.canReadLine()) {
        }
        if (m_proxy.canReadLine())
            m_port = m_proxy.readLine().trimmed().toInt();
    }
    ~DelayLink()
    {
        m_proxy.closeWriteChannel();   // its input closed, the proxy ends
        if (!m_proxy.waitForFinished(10000))
            m_proxy.kill();
        m_proxy.waitForFinished();
    }
    DelayLink(const DelayLink&) = delete;
    DelayLink& operator=(const DelayLink&) = delete;

    // 0 when the proxy did not start.
    int port() const { return m_port; }

    // Round trips through the link so far: the times a client spoke after the
    // server had answered, over every connection.
    qint64 roundTrips() const
    {
        QFile count(countPath());
        if (!count.open(QIODevice::ReadOnly))
            return -1;
        return count.readLine().trimmed().toLongLong();
    }

private:
    QString countPath() const { return m_folder.filePath(QStringLiteral("round-trips")); }

    QTemporaryDir m_folder;
    QProcess m_proxy;
    int m_port = 0;
};
