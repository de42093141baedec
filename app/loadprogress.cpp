#include "loadprogress.h"

#include "Unit1.h"

bool ScreenLoadWatch::keepLoading(qint64 done, qint64 total)
{
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    return m_work.keepGoingOver(Form1 ? Form1->Memo1 : nullptr, [percent](qint64 elapsed, bool stopping) {
        return stripForms(percent, elapsed, stopping);
    });
}

QStringList ScreenLoadWatch::stripForms(int percent, qint64 elapsedMs, bool stopping)
{
    if (stopping)
        return ScreenWorkMonitor::stripForms(WorkStage::Reading, 0, elapsedMs, true);
    const QString done = QStringLiteral("%1 %…").arg(percent);
    return ScreenWorkMonitor::formsOf(QStringLiteral("Чтение файла: ") + done, QStringLiteral("Файл: ") + done, done,
                                      elapsedMs);
}
