// The strip over long work: it shows the longest of its forms that fits its
// width, and a width too narrow for any shortens the last at its start, so
// the key that stops the work always shows whole.
#include "platform/work/workstrip.h"

#include <QtTest>

class tst_workstrip : public QObject {
    Q_OBJECT
private slots:
    void showsTheLongestFormThatFits_data();
    void showsTheLongestFormThatFits();
};

namespace {

const QStringList kForms{QStringLiteral("Чтение строк: прочитано 4\u00a0899\u00a0833… 0:00   Esc — остановить"),
                         QStringLiteral("Прочитано 4\u00a0899\u00a0833… 0:00   Esc — остановить"),
                         QStringLiteral("Прочитано 4\u00a0899\u00a0833… 0:00   Esc — стоп"),
                         QStringLiteral("4\u00a0899\u00a0833… 0:00   Esc — стоп")};

}  // namespace

void tst_workstrip::showsTheLongestFormThatFits_data()
{
    // The room is the width of a form, give or take a pixel.
    QTest::addColumn<int>("roomOfForm");
    QTest::addColumn<int>("morePixels");
    QTest::addColumn<int>("shownForm");   // -1: the last, shortened
    QTest::newRow("room for the longest") << 0 << 0 << 0;
    QTest::newRow("a pixel short of the longest") << 0 << -1 << 1;
    QTest::newRow("room for the second") << 1 << 0 << 1;
    QTest::newRow("a pixel short of the second") << 1 << -1 << 2;
    QTest::newRow("a pixel short of the third") << 2 << -1 << 3;
    QTest::newRow("room for the last") << 3 << 0 << 3;
    QTest::newRow("a pixel short of the last") << 3 << -1 << -1;
    QTest::newRow("half the last") << 3 << -40 << -1;
}

// At the window's design width the strip used to cut its text on the right,
// the Esc hint first.
void tst_workstrip::showsTheLongestFormThatFits()
{
    QFETCH(int, roomOfForm);
    QFETCH(int, morePixels);
    QFETCH(int, shownForm);
    QWidget host;
    TWorkStrip strip;
    strip.Show(&host, {QStringLiteral("x")});   // made, in the host's font
    const QFontMetrics metrics = host.findChild<QLabel*>(QStringLiteral("WorkStrip"))->fontMetrics();
    const int room = metrics.horizontalAdvance(kForms[roomOfForm]) + morePixels;
    int width = room;
    while (strip.TextRoom(width) < room)
        ++width;
    host.resize(width, 100);
    strip.Show(&host, kForms);
    const QString shown = strip.Text();
    QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(shown));
    if (shownForm >= 0) {
        QCOMPARE(shown, kForms[shownForm]);
    } else {
        QVERIFY2(shown.startsWith(u'…') && shown.endsWith(QStringLiteral(" 0:00   Esc — стоп")), qPrintable(shown));
    }
    QCOMPARE(host.findChild<QLabel*>(QStringLiteral("WorkStrip"))->width(), width);
}

QTEST_MAIN(tst_workstrip)
#include "tst_workstrip.moc"
