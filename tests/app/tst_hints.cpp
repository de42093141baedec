// Hints on the main window: after a rest of 500 ms, gone after 2500 ms or when
// the mouse leaves, at once when moving straight to another control, none on
// the window's bare background.
#include "app/Unit1.h"
#include "platform/application/hints.h"
#include "tests/sessionengines.h"
#include "tests/testapplication.h"

#include <QElapsedTimer>

namespace {

void moveTo(QWidget* w, QPoint pos = QPoint(-1, -1))
{
    if (pos == QPoint(-1, -1))
        pos = w->rect().center();
    QTest::mouseMove(Form1->windowHandle(), w->mapTo(Form1, pos));
}

// A point of the client area that no control covers.
void moveToBackground(QPoint pos = QPoint(386, 120))
{
    QTest::mouseMove(Form1->windowHandle(), Form1->Client()->mapTo(Form1, pos));
}

// When the hint window last showed and hid, in ms on one clock, so that
// intervals do not depend on how soon a test notices.
class HintTimes : public QObject {
public:
    HintTimes()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("velmora_hint"))
                w->installEventFilter(this);
        clock.start();
    }
    qint64 now() const { return clock.elapsed(); }

    QElapsedTimer clock;
    qint64 shownAt = -1;
    qint64 hiddenAt = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shownAt = now();
        else if (event->type() == QEvent::Hide)
            hiddenAt = now();
        return false;
    }
};

}  // namespace

class TestHints : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Application->CreateForm(Form1);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanupTestCase() { delete Form1; }

    void init()
    {
        moveToBackground();
        QTRY_VERIFY(Application->ShownHint().isEmpty());
    }

    void showsAfterRest()
    {
        // Hints fall asleep again this long after the last one showed.
        QTest::qWait(HintHidePause + 200);
        HintTimes times;
        const qint64 movedAt = times.now();
        moveTo(Form1->Button1);
        QTRY_COMPARE(Application->ShownHint(), QStringLiteral("Сделать запрос"));
        QVERIFY(times.shownAt - movedAt >= HintPause * 95 / 100);
    }

    void straightOnToEachControl()
    {
        const QList<QPair<QWidget*, QString>> controls = {
            {Form1->DBGrid1, QStringLiteral("Таблица базы данных")},
            {Form1->Memo1, QStringLiteral("Введите, пожалуйста, запрос")},
            {Form1->Button1, QStringLiteral("Сделать запрос")},
            {Form1->Button4, QStringLiteral("Вставить")},
            {Form1->Button5, QStringLiteral("Сохранить SQL-файл")},
            {Form1->Button6, QStringLiteral("Открыть SQL-файл")},
            {Form1->Button2, QStringLiteral("Обо мне любимом")},
            {Form1->Button3, QStringLiteral("Выход из этой проклятой программы")},
        };
        HintTimes times;
        moveTo(controls.front().first);
        QTRY_COMPARE(Application->ShownHint(), controls.front().second);
        for (const auto& [control, hint] : controls.mid(1)) {
            const qint64 movedAt = times.now();
            moveTo(control);
            QTRY_COMPARE(Application->ShownHint(), hint);
            // Without the first pause (which never ends early).
            QVERIFY2(times.shownAt - movedAt < HintPause * 95 / 100, qPrintable(hint));
        }
    }

    // Over the grid's and the editor's scroll bars and viewports the hint is
    // still the control's own.
    void partsOfAControl()
    {
        moveTo(Form1->Memo1, QPoint(Form1->Memo1->width() - 5, 20));
        QTRY_COMPARE(Application->ShownHint(), QStringLiteral("Введите, пожалуйста, запрос"));
    }

    void backgroundHasNone_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("right of the grid") << QPoint(386, 60);
        QTest::newRow("between grid and editor") << QPoint(100, 172);
        QTest::newRow("below the buttons") << QPoint(100, 305);
        QTest::newRow("between two buttons") << QPoint(84, 280);
    }
    void backgroundHasNone()
    {
        QFETCH(QPoint, pos);
        moveToBackground(pos);
        QTest::qWait(HintPause * 2);
        QCOMPARE(Application->ShownHint(), QString());
    }

    void goneWhenMouseLeaves()
    {
        moveTo(Form1->Button6);
        QTRY_COMPARE(Application->ShownHint(), QStringLiteral("Открыть SQL-файл"));
        moveToBackground(QPoint(220, 284));
        // At once, long before the hide pause would end it.
        QTRY_COMPARE_WITH_TIMEOUT(Application->ShownHint(), QString(), HintHidePause / 2);
    }

    // Gone after 2500 ms, and moving about on the control does not bring it
    // back until the mouse has left the control.
    void goneAfterHidePause()
    {
        HintTimes times;
        moveTo(Form1->Button5);
        QTRY_COMPARE(Application->ShownHint(), QStringLiteral("Сохранить SQL-файл"));
        QTest::qWait(int(times.shownAt + HintHidePause / 2 - times.now()));
        const qint64 movedAt = times.now();
        moveTo(Form1->Button5, QPoint(5, 5));
        QTRY_COMPARE_WITH_TIMEOUT(Application->ShownHint(), QString(), HintHidePause * 2);
        QVERIFY(times.hiddenAt - times.shownAt >= HintHidePause * 95 / 100);
        // Not kept up by the move: that would have hidden it only this long
        // after the move.
        QVERIFY(times.hiddenAt < movedAt + HintHidePause * 95 / 100);
        moveTo(Form1->Button5, QPoint(10, 10));
        QTest::qWait(HintPause * 2);
        QCOMPARE(Application->ShownHint(), QString());
        // After leaving and coming back it shows again.
        moveToBackground(QPoint(220, 284));
        moveTo(Form1->Button5);
        QTRY_COMPARE(Application->ShownHint(), QStringLiteral("Сохранить SQL-файл"));
    }
};

VELMORA_TEST_MAIN(TestHints)
#include "tst_hints.moc"
