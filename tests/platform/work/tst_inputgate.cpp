// The gate that holds input while the program works: Esc asks for the work
// to stop, and Esc again for the stop's answer not to be waited for.
#include "platform/work/inputgate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

class tst_inputgate : public QObject {
    Q_OBJECT
private slots:
    void escapesAsked_data();
    void escapesAsked();
};

void tst_inputgate::escapesAsked_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("autoRepeat");   // the presses after the first are the key held down
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("letGo");
    QTest::newRow("none") << 0 << false << false << false;
    QTest::newRow("once") << 1 << false << true << false;
    QTest::newRow("twice") << 2 << false << true << true;
    QTest::newRow("held down") << 3 << true << true << false;
}

void tst_inputgate::escapesAsked()
{
    QFETCH(int, presses);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, stop);
    QFETCH(bool, letGo);
    QWidget window;
    InputGate gate;
    // The keys come in while the work lets the window take its events.
    for (int i = 0; i < presses; ++i)
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier,
                                                           QString(), autoRepeat && i > 0));
    gate.pumpEvents();
    QCOMPARE(gate.stopAsked(), stop);
    QCOMPARE(gate.letGoAsked(), letGo);
    gate.releaseHeld();   // the work has ended: both are forgotten
    QVERIFY(!gate.stopAsked());
    QVERIFY(!gate.letGoAsked());
}

QTEST_MAIN(tst_inputgate)
#include "tst_inputgate.moc"
