// Long work as the user sees it: the window keeps painting while an engine
// works, a strip over the bottom of the grid tells what is going on after
// half a second, and Esc stops the work. Other input, closing the window
// included, is held meanwhile and acts once the work has ended.
#pragma once

#include "platform/work/inputgate.h"
#include "platform/work/workstrip.h"
#include "query/workmonitor.h"
#include "core/timing.h"

#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <memory>

class ScreenWorkMonitor : public WorkMonitor {
public:
    bool keepGoing(WorkStage stage, qint64 rowsRead) override;
    // The same for work of the window's own (reading a statement file): the
    // strip over host says one of the forms that text(elapsed ms, stopping)
    // makes (stripForms).
    bool keepGoingOver(QWidget* host, const std::function<QStringList(qint64, bool)>& text);
    bool letGo() override;
    void beginWork() override;
    void endWork() override;

    // The strip's text after elapsedMs of the stage, rowsRead rows read; once
    // a stop is asked for, that the work is stopping (a server may take a
    // moment to answer it).
    static QString stripText(WorkStage stage, qint64 rowsRead, qint64 elapsedMs, bool stopping = false)
    {
        return stripForms(stage, rowsRead, elapsedMs, stopping).first();
    }
    // The same text with shorter words after it, for a narrow strip: the
    // longest first, the last only the figures and "Esc — стоп".
    static QStringList stripForms(WorkStage stage, qint64 rowsRead, qint64 elapsedMs, bool stopping = false);
    // The forms of a strip's text from what is going on, said in full, in
    // short and at the least (the figures only, or nothing).
    static QStringList formsOf(const QString& what, const QString& shortWhat, const QString& least, qint64 elapsedMs);
    static QString elapsedText(qint64 elapsedMs);

    static constexpr int kPumpEveryMs = timing::kWorkPaceMs;
    static constexpr int kStripAfterMs = timing::kStripAfterMs;
    static constexpr int kStripEveryMs = timing::kStripEveryMs;

private:
    bool pumpDue() const;
    bool stopAsked() const;
    bool pump(QWidget* host, const std::function<QStringList(qint64, bool)>& text);

    std::unique_ptr<InputGate> m_gate;
    TWorkStrip m_strip;
    int m_depth = 0;
    QElapsedTimer m_clock;
    qint64 m_lastPump = 0;
    qint64 m_lastStrip = 0;
};
