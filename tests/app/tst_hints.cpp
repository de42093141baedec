// Hints on the main window: after a rest of 500 ms, gone after 2500 ms or when
// the mouse leaves, at once when moving straight to another control, none on
// the window's bare background.
#include "app/Unit1.h"
#include "platform/hintstyle.h"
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
        moveTo(Form1->Button1);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(HintPause - 100);
        QCOMPARE(Application->ShownHint(), QString());
        QTRY_COMPARE(Application->ShownHint(), QStringLiteral("Сделать запрос"));
        QVERIFY(clock.elapsed() >= HintPause * 95 / 100);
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
        moveTo(controls.front().first);
        QTRY_COMPARE(Application->ShownHint(), controls.front().second);
        for (const auto& [control, hint] : controls.mid(1)) {
            moveTo(control);
            // Far sooner than the first pause.
            QTRY_COMPARE_WITH_TIMEOUT(Application->ShownHint(), hint, HintPause * 7 / 10);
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
        QTRY_COMPARE_WITH_TIMEOUT(Application->ShownHint(), QString(), 100);
    }

    // Gone after 2500 ms, and moving about on the control does not bring it
    // back until the mouse has left the control.
    void goneAfterHidePause()
    {
        moveTo(Form1->Button5);
        QTRY_COMPARE(Application->ShownHint(), QStringLiteral("Сохранить SQL-файл"));
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(HintHidePause * 8 / 10);
        moveTo(Form1->Button5, QPoint(5, 5));
        QCOMPARE(Application->ShownHint(), QStringLiteral("Сохранить SQL-файл"));
        QTRY_COMPARE_WITH_TIMEOUT(Application->ShownHint(), QString(), HintHidePause);
        QVERIFY(clock.elapsed() >= HintHidePause * 95 / 100);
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
