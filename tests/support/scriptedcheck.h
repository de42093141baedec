// The engines' WorkCheck, scripted for tests: it answers "stop" at the nth
// question, once a number of rows has been read, or once a time has passed
// since it was armed, and from then on until it is armed again or reset (a
// stop holds until the work ends). It counts the questions and remembers the
// stages asked about and the rows read as each was asked. letPaint is no
// question: it is counted apart and never stops anything. Tests that stop
// work at a moment of its own use stopWhen (the server says the statement is
// under way, say) rather than a time.
#pragma once

#include "engine/workcheck.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ScriptedCheck : public WorkCheck {
public:
    bool keepGoing(WorkStage stage, qint64 rowsRead) override
    {
        ++m_asks;
        m_stages |= 1 << int(stage);
        const QString name = stageName(stage);
        if (m_sequence.isEmpty() || m_sequence.last() != name)
            m_sequence << name;
        m_lastStage = stage;
        m_lastRows = rowsRead;
        if (stage == WorkStage::Reading)
            m_readingRows << rowsRead;
        if (!m_stopped && stopDue(stage, rowsRead))
            m_stopped = true;
        return !m_stopped;
    }
    void letPaint(WorkStage, qint64) override
    {
        ++m_paints;
        if (m_atPaint && m_atPaint())
            m_atPaint = nullptr;
    }
    // Once stopped, lets go of the wait for the stop's answer at the nth
    // paint from now (1: the next), as a second Esc does.
    bool letGo() override { return m_stopped && m_letGoAtPaint > 0 && m_paints >= m_letGoAtPaint; }
    void letGoAtPaint(qint64 n) { m_letGoAtPaint = m_paints + n; }

    // Stop at the first question for which condition holds, given the
    // question's stage and rows read.
    void stopWhen(std::function<bool(WorkStage, qint64)> condition)
    {
        m_stopped = false;
        m_when = std::move(condition);
    }
    // Runs what at each moment the work only lets the window paint (a wait
    // that a stop does not end), until it answers true.
    void atEachPaint(std::function<bool()> what) { m_atPaint = std::move(what); }

    // Stop once ms have passed from now; a negative ms disarms it.
    void stopAfter(qint64 ms)
    {
        m_stopped = false;
        m_afterMs = ms;
        m_clock.start();
    }
    // Stop at the nth question from now (1: the next one).
    void stopAtAsk(qint64 n)
    {
        m_stopped = false;
        m_atAsk = m_asks + n;
    }
    // Stop once a question while reading says at least rows have been read.
    void stopAtRows(qint64 rows)
    {
        m_stopped = false;
        m_atRows = rows;
    }
    // Stop 0.1 s after the first question while reading with at least rows
    // read: while a command sent then is awaited, not as it is sent.
    void stopWhileAwaitingAtRows(qint64 rows)
    {
        m_stopped = false;
        m_awaitingAt = rows;
        m_awaitClock.invalidate();
    }
    // Disarms every stop and forgets what was asked.
    void reset() { *this = ScriptedCheck(); }

    // Whether it has answered "stop" since it was last armed.
    bool stopped() const { return m_stopped; }
    qint64 asks() const { return m_asks; }
    qint64 paints() const { return m_paints; }
    // Time since stopAfter armed it, ms.
    qint64 msSinceArmed() const { return m_clock.isValid() ? m_clock.elapsed() : -1; }
    bool asked(WorkStage stage) const { return m_stages & (1 << int(stage)); }
    // The stages asked about, in order, each once for a stretch of questions:
    // "connecting running reading".
    QString sequence() const { return m_sequence.join(u' '); }
    WorkStage lastStage() const { return m_lastStage; }
    qint64 lastRows() const { return m_lastRows; }
    // The rows read as each question while reading was asked.
    const QList<qint64>& readingRows() const { return m_readingRows; }

private:
    bool stopDue(WorkStage stage, qint64 rowsRead)
    {
        if (m_when && m_when(stage, rowsRead))
            return true;
        if (m_afterMs >= 0 && m_clock.isValid() && m_clock.elapsed() >= m_afterMs)
            return true;
        if (m_atAsk >= 0 && m_asks >= m_atAsk)
            return true;
        if (stage != WorkStage::Reading)
            return false;
        if (m_awaitingAt >= 0 && rowsRead >= m_awaitingAt) {
            if (!m_awaitClock.isValid())
                m_awaitClock.start();
            if (m_awaitClock.elapsed() >= 100)
                return true;
        }
        return m_atRows >= 0 && rowsRead >= m_atRows;
    }
    static QString stageName(WorkStage stage)
    {
        switch (stage) {
        case WorkStage::Connecting: return QStringLiteral("connecting");
        case WorkStage::Running: return QStringLiteral("running");
        case WorkStage::Reading: return QStringLiteral("reading");
        case WorkStage::AwaitingServer: return QStringLiteral("awaiting a server");
        }
        return {};
    }

    bool m_stopped = false;
    std::function<bool(WorkStage, qint64)> m_when;
    std::function<bool()> m_atPaint;
    qint64 m_afterMs = -1;
    QElapsedTimer m_clock;
    qint64 m_atAsk = -1;
    qint64 m_atRows = -1;
    qint64 m_awaitingAt = -1;
    QElapsedTimer m_awaitClock;

    qint64 m_asks = 0;
    qint64 m_paints = 0;
    qint64 m_letGoAtPaint = 0;
    int m_stages = 0;
    QStringList m_sequence;
    WorkStage m_lastStage = WorkStage::Connecting;
    qint64 m_lastRows = -1;
    QList<qint64> m_readingRows;
};
