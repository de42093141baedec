// Reading a statement file as the user sees it: past half a second the same
// progress strip as a long statement has, over the editor, and Esc stops the
// read, leaving the editor as it was.
#pragma once

#include "workprogress.h"
#include "statementfiles/loadwatch.h"

class ScreenLoadWatch : public LoadWatch {
public:
    explicit ScreenLoadWatch(ScreenWorkMonitor& work) : m_work(work) {}

    void beginLoad() override { m_work.beginWork(); }
    void endLoad() override { m_work.endWork(); }
    bool keepLoading(qint64 done, qint64 total) override;

    // The strip's text at percent done after elapsedMs, longest first (see
    // ScreenWorkMonitor::stripForms); once a stop is asked for, that the read
    // is stopping.
    static QStringList stripForms(int percent, qint64 elapsedMs, bool stopping);
    static QString stripText(int percent, qint64 elapsedMs, bool stopping)
    {
        return stripForms(percent, elapsedMs, stopping).first();
    }

private:
    ScreenWorkMonitor& m_work;
};
