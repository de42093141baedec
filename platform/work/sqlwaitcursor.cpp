#include "sqlwaitcursor.h"

#include <QCursor>
#include <QGuiApplication>

SqlWaitCursor::SqlWaitCursor()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SqlWaitCursor::lingerOver);
}

SqlWaitCursor::~SqlWaitCursor()
{
    end();
}

void SqlWaitCursor::callStarts()
{
    ++m_callsUnderWay;
    m_timer.stop();
    // Only where there is a screen to show a pointer on.
    if (!m_shown && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        m_shown = true;
    }
}

void SqlWaitCursor::callEnds()
{
    Q_ASSERT(m_callsUnderWay > 0);
    m_sinceLastCall.start();
    if (m_callsUnderWay > 0)
        --m_callsUnderWay;
    if (m_callsUnderWay > 0)
        return;
    if (m_shown)
        m_timer.start(kLingerMs + 1);
}

void SqlWaitCursor::end()
{
    m_timer.stop();
    if (!m_shown)
        return;
    m_shown = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

void SqlWaitCursor::lingerOver()
{
    // A timer may fire a little early; the cursor goes only once more than
    // 50 ms have passed since the last call ended.
    if (m_callsUnderWay > 0)
        return;
    const qint64 passed = m_sinceLastCall.elapsed();
    if (passed <= kLingerMs)
        m_timer.start(int(kLingerMs + 1 - passed));
    else
        end();
}
