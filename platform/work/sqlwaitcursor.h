// The SQL-wait cursor: the mouse pointer shows the busy cursor from a call to
// an SQL server until more than 50 ms have passed since the last call ended.
// A call still under way counts as going on being made: the window paints
// while a long call lasts, and the cursor stays for the whole of it.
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

    // A call to the server starts: shows the cursor unless it shows already;
    // it stays until the call has ended.
    void callStarts();
    // A call ends: the 50 ms count from now, once no other call is under way.
    void callEnds();

    // The normal cursor at once.
    void end();

    bool shown() const { return m_shown; }

private:
    void lingerOver();

    QTimer m_timer;
    QElapsedTimer m_sinceLastCall;
    int m_callsUnderWay = 0;
    bool m_shown = false;
};
