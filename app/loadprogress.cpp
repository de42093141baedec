#include "loadprogress.h"

#include "Unit1.h"

bool ScreenLoadWatch::keepLoading(qint64 done, qint64 total)
{
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    return m_work.keepGoingOver(Form1 ? Form1->Memo1 : nullptr, [percent](qint64 elapsed, bool stopping) {
        return stripText(percent, elapsed, stopping);
    });
}

QString ScreenLoadWatch::stripText(int percent, qint64 elapsedMs, bool stopping)
{
    if (stopping)
        return ScreenWorkMonitor::stripText(WorkStage::Reading, 0, elapsedMs, true);
    const qint64 seconds = elapsedMs / 1000;
    const QString elapsed = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("Чтение файла: %1 %… %2   Esc — остановить").arg(percent).arg(elapsed);
}
