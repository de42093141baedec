// The SQL-wait cursor: the mouse pointer shows the busy cursor from a call to
// an SQL server until more than 50 ms have passed since the last call. The
// window handles no messages while a call blocks, so the cursor stays for the
// whole of a long call and goes once the program is idle again.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class SqlWaitCursor : public QObject {
    Q_OBJECT
public:
    static constexpr int kLingerMs = 50;

    SqlWaitCursor();
    ~SqlWaitCursor() override;

    // A call to the server starts or ends: shows the cursor unless it shows
    // already, and counts the 50 ms afresh.
    void serverCall();

    // The normal cursor at once.
    void end();

    bool shown() const { return m_shown; }

private:
    void lingerOver();

    QTimer m_timer;
    QElapsedTimer m_sinceLastCall;
    bool m_shown = false;
};
