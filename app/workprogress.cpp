/*
 * Answers working code that keeps asking whether to go on, and keeps the window alive meanwhile.
 * beginWork and endWork bracket the work and may nest; between them keepGoing and keepGoingOver
 * run a pump when one is due and otherwise answer from the gate alone. A pump may refresh the
 * strip, then lets events through and reports whether a stop was asked for. The static text
 * builders use no state of the monitor.
 */
#include "workprogress.h"

#include "Unit1.h"

#include <QCoreApplication>
#include <QLocale>

bool ScreenWorkMonitor::keepGoing(WorkStage stage, qint64 rowsRead)
{
    // Asked thousands of times a second (SQLite every thousand steps of its
    // machine): between two pumps the answer is known, and no strip text is made.
    if (!pumpDue())
        return !stopAsked();
    return pump(Form1 ? Form1->DBGrid1 : nullptr, [stage, rowsRead](qint64 elapsed, bool stopping) {
        return stripForms(stage, rowsRead, elapsed, stopping);
    });
}

bool ScreenWorkMonitor::keepGoingOver(QWidget* host, const std::function<QStringList(qint64, bool)>& text)
{
    if (!pumpDue())
        return !stopAsked();
    return pump(host, text);
}

bool ScreenWorkMonitor::pumpDue() const
{
    // Outside a beginWork and endWork pair, or without a gate, no pump is ever due and stopAsked
    // is false, so the work simply goes on.
    return m_depth > 0 && m_gate && m_clock.elapsed() - m_lastPump >= kPumpEveryMs;
}

bool ScreenWorkMonitor::letGo()
{
    return m_depth > 0 && m_gate && m_gate->letGoAsked();
}

bool ScreenWorkMonitor::stopAsked() const
{
    return m_depth > 0 && m_gate && m_gate->stopAsked();
}

bool ScreenWorkMonitor::pump(QWidget* host, const std::function<QStringList(qint64, bool)>& text)
{
    const qint64 now = m_clock.elapsed();
    m_lastPump = now;
    // Once the window is closed no one can press Esc: what still works then
    // (the result let go as the program ends) stops at once, and the end
    // never waits on a server.
    if (Form1 && Form1->Closed())
        return false;
    // A null host means no strip, but events are still pumped below. The text is built only when
    // it is shown.
    if (now >= kStripAfterMs && now - m_lastStrip >= kStripEveryMs && host) {
        m_lastStrip = now;
        m_strip.Show(host, text(now, m_gate->stopAsked()));
    }
    m_gate->pumpEvents();
    // Asked again after the events, so a stop that arrived during this pump ends the work now, not
    // a pump later.
    return !m_gate->stopAsked();
}

void ScreenWorkMonitor::beginWork()
{
    // Inner work shares the clock and strip of the outermost, so the elapsed time covers the
    // whole.
    if (m_depth++ > 0)
        return;
    // The gate needs the application object; once made, it is kept for later work.
    if (!m_gate && QCoreApplication::instance())
        m_gate = std::make_unique<InputGate>();
    m_clock.start();
    m_lastPump = 0;
    m_lastStrip = 0;
}

void ScreenWorkMonitor::endWork()
{
    Q_ASSERT(m_depth > 0);
    // The depth is already 0 when held input is released below, so work started by that input
    // counts as outermost.
    if (--m_depth > 0 || !m_gate)
        return;
    m_strip.Hide();
    m_gate->releaseHeld();
}

QString ScreenWorkMonitor::elapsedText(qint64 elapsedMs)
{
    const qint64 seconds = elapsedMs / 1000;
    // Minutes do not roll over into hours: 75400 ms gives 1:15, and an hour gives 60:00.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QStringList ScreenWorkMonitor::formsOf(const QString& what, const QString& shortWhat, const QString& least, qint64 elapsedMs)
{
    const QString elapsed = elapsedText(elapsedMs);
    const auto form = [&elapsed](const QString& said, const char* hint) {
        return (said.isEmpty() ? elapsed : said + u' ' + elapsed) + QStringLiteral("   Esc — ") + QString::fromUtf8(hint);
    };
    QStringList forms{form(what, "остановить"), form(shortWhat, "остановить"), form(shortWhat, "стоп"),
                      form(least, "стоп")};
    // Keeps the first of equal forms, so the order stays and the list is never empty, which
    // stripText relies on.
    forms.removeDuplicates();
    return forms;
}

QStringList ScreenWorkMonitor::stripForms(WorkStage stage, qint64 rowsRead, qint64 elapsedMs, bool stopping)
{
    if (stopping)
        return {QStringLiteral("Остановка… %1").arg(elapsedText(elapsedMs))};
    switch (stage) {
    case WorkStage::Connecting:
        return formsOf(QStringLiteral("Соединение с сервером…"), QStringLiteral("Соединение…"), QString(), elapsedMs);
    case WorkStage::Running:
        return formsOf(QStringLiteral("Выполнение запроса…"), QStringLiteral("Выполнение…"), QString(), elapsedMs);
    case WorkStage::AwaitingServer:
        return formsOf(QStringLiteral("Ожидание свободного соединения пула с сервером…"),
                       QStringLiteral("Ожидание соединения…"), QString(), elapsedMs);
    case WorkStage::Reading:
        break;
    }
    // Without rows there is no figure to show, so the shortest form is the time and hint alone.
    if (rowsRead <= 0)
        return formsOf(QStringLiteral("Чтение строк…"), QStringLiteral("Чтение…"), QString(), elapsedMs);
    const QString rows = QLocale(QLocale::Russian).toString(rowsRead) + u'…';
    return formsOf(QStringLiteral("Чтение строк: прочитано ") + rows, QStringLiteral("Прочитано ") + rows, rows,
                   elapsedMs);
}
