// The main window: its design, the resize rule, tab order and first focus,
// Enter and Esc, the about box, a failing handler, and closing.
#include "app/Unit1.h"
#include "platform/dialogs/messagebox.h"
#include "tests/sessionengines.h"
#include "tests/testapplication.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTimer>

namespace {

QWidget* control(const char* name)
{
    auto* w = Form1->findChild<QWidget*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

QList<TButton*> buttons()
{
    return {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4, Form1->Button5, Form1->Button6};
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    QList<MessageBoxRequest> m_shown;

    void showForm()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTRY_COMPARE(Form1->frameGeometry().size(), QSize(397, 342));
    }

    // Widths of the grid and the editor as one string, compared whole.
    static QString widths()
    {
        return QStringLiteral("%1 %2").arg(Form1->DBGrid1->width()).arg(Form1->Memo1->width());
    }

private slots:
    void init()
    {
        m_shown.clear();
        SetMessageBoxInterceptor([this](const MessageBoxRequest& r) { m_shown << r; });
        Application->CreateForm(Form1);
        QVERIFY(Form1);
        QCOMPARE(static_cast<TForm*>(Form1), Application->MainForm());
    }
    void cleanup()
    {
        delete Form1;
        Form1 = nullptr;
        SetMessageBoxInterceptor({});
    }

    void identity()
    {
        QCOMPARE(Form1->Caption(), QStringLiteral("Velmora 1.0"));
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmora 1.0"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Velmora"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
        const QIcon icon = Form1->windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        const QImage picture = icon.pixmap(32, 32).toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours << picture.pixel(x, y);
        QVERIFY(colours.size() <= 16 + 1);  // the standard colours and transparency
        QCOMPARE(Form1->font().pointSize(), 8);
        QCOMPARE(Form1->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QVERIFY(Form1->toolTip().isEmpty());
    }

    void design_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // The grid and the editor as the resize rule leaves them at the
        // design size: 372 wide, not 369.
        QTest::newRow("DBGrid1") << "DBGrid1" << QRect(8, 8, 372, 161) << "" << "Таблица базы данных";
        QTest::newRow("Memo1") << "Memo1" << QRect(8, 176, 372, 89) << "" << "Введите, пожалуйста, запрос";
        QTest::newRow("Button1") << "Button1" << QRect(8, 272, 73, 25) << "SQL-Запрос" << "Сделать запрос";
        QTest::newRow("Button4") << "Button4" << QRect(88, 272, 57, 25) << "Вставка" << "Вставить";
        QTest::newRow("Button5") << "Button5" << QRect(152, 272, 65, 25) << "Сохранить" << "Сохранить SQL-файл";
        QTest::newRow("Button6") << "Button6" << QRect(224, 272, 65, 25) << "Открыть" << "Открыть SQL-файл";
        QTest::newRow("Button2") << "Button2" << QRect(296, 272, 35, 25) << "О..." << "Обо мне любимом";
        QTest::newRow("Button3") << "Button3" << QRect(336, 272, 43, 25) << "Выход"
                                 << "Выход из этой проклятой программы";
    }
    void design()
    {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        // Already so before the window is shown, and still so once it is.
        for (int shown = 0; shown < 2; ++shown) {
            if (shown)
                showForm();
            QWidget* w = control(name.toLatin1().constData());
            QCOMPARE(w->geometry(), bounds);
            QVERIFY(w->isVisibleTo(Form1));
            QVERIFY(w->isEnabled());
            QCOMPARE(w->toolTip(), hint);
            if (auto* button = qobject_cast<TButton*>(w)) {
                QCOMPARE(button->text(), caption);
                QVERIFY(!button->isDefault());
                QVERIFY(!button->autoDefault());
            }
        }
        QVERIFY(!Form1->horizontalScrollBar()->isVisible());
        QVERIFY(!Form1->verticalScrollBar()->isVisible());
    }

    void outerBounds()
    {
        showForm();
        QTRY_COMPARE(Form1->frameGeometry(), QRect(192, 114, 397, 342));
        QCOMPARE(Form1->windowState(), Qt::WindowNoState);
    }

    void resizeRule_data()
    {
        QTest::addColumn<int>("wider");
        QTest::addColumn<int>("taller");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wider by 1") << 1 << 0 << "373 373";
        QTest::newRow("wider by 100") << 100 << 0 << "472 472";
        QTest::newRow("narrower by 50") << -50 << 0 << "322 322";
        QTest::newRow("taller") << 0 << 80 << "372 372";
        QTest::newRow("lower") << 0 << -100 << "372 372";
        QTest::newRow("almost nothing") << -380 << 0 << "0 0";
    }
    void resizeRule()
    {
        QFETCH(int, wider);
        QFETCH(int, taller);
        QFETCH(QString, expected);
        showForm();
        const QList<QRect> before = [] {
            QList<QRect> r;
            for (TButton* b : buttons())
                r << b->geometry();
            return r;
        }();
        Form1->resize(Form1->width() + wider, Form1->height() + taller);
        QTRY_COMPARE(widths(), expected);
        QCOMPARE(Form1->DBGrid1->pos(), QPoint(8, 8));
        QCOMPARE(Form1->Memo1->pos(), QPoint(8, 176));
        QCOMPARE(Form1->DBGrid1->height(), 161);
        QCOMPARE(Form1->Memo1->height(), 89);
        for (int i = 0; i < buttons().size(); ++i)
            QCOMPARE(buttons().at(i)->geometry(), before.at(i));
    }

    // Narrower than the rightmost control edge (the larger of 380 and the
    // outer width less 17) gives a horizontal scroll bar, lower than the
    // button row's bottom (297) a vertical one. A vertical bar therefore
    // always brings a horizontal one: the grid and the editor no longer fit.
    void scrollBarsWhenSmall_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("design") << QSize(393, 338) << false << false;
        QTest::newRow("narrow") << QSize(370, 338) << true << false;
        QTest::newRow("low") << QSize(393, 250) << true << true;
        QTest::newRow("wide and low") << QSize(700, 250) << true << true;
        QTest::newRow("wide and high") << QSize(700, 600) << false << false;
    }
    void scrollBarsWhenSmall()
    {
        QFETCH(QSize, client);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        showForm();
        Form1->resize(client);
        QTRY_COMPARE(Form1->size(), client);
        QTRY_COMPARE(Form1->horizontalScrollBar()->isVisible(), horizontal);
        QTRY_COMPARE(Form1->verticalScrollBar()->isVisible(), vertical);
    }

    void maximizeAndRestore()
    {
        showForm();
        Form1->showMaximized();
        QTRY_VERIFY(Form1->isMaximized());
        QTRY_VERIFY(Form1->DBGrid1->width() > 372);
        const int outer = Form1->frameGeometry().width();
        QCOMPARE(widths(), QStringLiteral("%1 %1").arg(outer - 25));
        Form1->showNormal();
        QTRY_COMPARE(widths(), QStringLiteral("372 372"));
    }

    void minimizeLeavesWidths()
    {
        showForm();
        Form1->resize(Form1->width() + 30, Form1->height());
        QTRY_COMPARE(widths(), QStringLiteral("402 402"));
        Form1->showMinimized();
        QTRY_VERIFY(Form1->isMinimized());
        QTest::qWait(50);
        QCOMPARE(widths(), QStringLiteral("402 402"));
        Form1->showNormal();
        QTRY_VERIFY(!Form1->isMinimized());
        QCOMPARE(widths(), QStringLiteral("402 402"));
    }

    void firstFocusIsEditor()
    {
        showForm();
        QCOMPARE(QApplication::focusWidget(), Form1->Memo1);
    }

    void tabOrder()
    {
        showForm();
        const auto focusAfterTab = [](QWidget* from, Qt::KeyboardModifiers modifiers = {}) {
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Tab, modifiers);
            return QApplication::focusWidget();
        };
        QCOMPARE(focusAfterTab(Form1->Memo1), Form1->Button1);
        QCOMPARE(focusAfterTab(Form1->Button1), Form1->DBGrid1);
        QCOMPARE(focusAfterTab(Form1->Button2), Form1->Button3);
        QCOMPARE(focusAfterTab(Form1->Button3), Form1->Button4);
        QCOMPARE(focusAfterTab(Form1->Button4), Form1->Button5);
        QCOMPARE(focusAfterTab(Form1->Button5), Form1->Button6);
        QCOMPARE(focusAfterTab(Form1->Button6), Form1->Memo1);
        QCOMPARE(focusAfterTab(Form1->Memo1, Qt::ShiftModifier), Form1->Button6);
        QCOMPARE(focusAfterTab(Form1->Button2, Qt::ShiftModifier), Form1->DBGrid1);
        // Between the grid and "О..." the order is the stored one.
        QWidget* next = Form1->DBGrid1->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, Form1->Button2);
    }

    void enterAndEscPressNothing_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 6; ++i)
            QTest::addRow("Button%d", i + 1) << i;
        QTest::newRow("Memo1") << -1;
    }
    void enterAndEscPressNothing()
    {
        QFETCH(int, index);
        showForm();
        QList<int> clicks(6, 0);
        for (int i = 0; i < 6; ++i)
            buttons().at(i)->OnClick = [&clicks, i](QObject*) { ++clicks[i]; };
        QWidget* focus = index < 0 ? static_cast<QWidget*>(Form1->Memo1) : buttons().at(index);
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(focus, key);
        QTest::qWait(200);  // a shortcut's click would come after about 100 ms
        QCOMPARE(clicks, QList<int>(6, 0));
        QVERIFY(Form1->isVisible());
        // The space bar does press the focused button.
        if (index >= 0) {
            QTest::keyClick(focus, Qt::Key_Space);
            QTRY_COMPARE(clicks.at(index), 1);
        }
    }

    void aboutBox()
    {
        showForm();
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(m_shown.size(), 1);
        const MessageBoxRequest about = m_shown.front();
        QCOMPARE(about.owner, static_cast<QWidget*>(Form1));
        QCOMPARE(about.caption, QStringLiteral("ИНФОРМАЦЬОН"));
        QCOMPARE(about.icon, QMessageBox::NoIcon);
        QCOMPARE(about.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Authorship and release date, then the contact line: joined by a
        // line feed followed by a carriage return.
        const QStringList parts = about.text.split(QStringLiteral("\n\r"));
        QCOMPARE(parts.size(), 2);
        QVERIFY(!parts[0].contains(u'\n') && !parts[0].contains(u'\r'));
        QVERIFY(!parts[1].contains(u'\n') && !parts[1].contains(u'\r'));
        QVERIFY(parts[0].contains(QStringLiteral("03.02.2003")));
        QVERIFY(parts[1].contains(QStringLiteral("@example.org")));
        QVERIFY(parts[1].contains(QStringLiteral("www.example.net")));

        // The box made from it: one OK button, no icon, and Ctrl+C copies it.
        StandardMessageBox box(about);
        QCOMPARE(box.buttons().size(), 1);
        QVERIFY(box.iconPixmap().isNull());
        QCOMPARE(box.copyText(), QStringLiteral("---------------------------\nИНФОРМАЦЬОН\n"
                                                "---------------------------\n%1\n%2\n"
                                                "---------------------------\nOK   \n"
                                                "---------------------------\n")
                                     .arg(parts[0], parts[1]));
    }

    // A failure in a handler reaches the box; what the handler did stays done
    // and the window goes on working.
    void failingHandlerLeavesWindowWorking()
    {
        showForm();
        Form1->Button4->OnClick = [](QObject*) {
            Form1->Memo1->SetText(QStringLiteral("select 1"));
            throw Exception(QStringLiteral("Clipboard is locked"));
        };
        QTest::mouseClick(Form1->Button4, Qt::LeftButton);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.front().caption, QStringLiteral("Velmora 1.0"));
        QCOMPARE(m_shown.front().text, QStringLiteral("Clipboard is locked."));
        QCOMPARE(m_shown.front().icon, QMessageBox::Critical);
        QCOMPARE(Form1->Memo1->Text(), QStringLiteral("select 1"));
        QVERIFY(Form1->isVisible());

        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(m_shown.size(), 2);
        QCOMPARE(m_shown.back().caption, QStringLiteral("ИНФОРМАЦЬОН"));
        Form1->resize(Form1->width() + 10, Form1->height());
        QTRY_COMPARE(widths(), QStringLiteral("382 382"));
    }

    // "Выход", the close box and Alt+F4 all end the message loop at once,
    // asking nothing, and the window is destroyed with its components.
    void closingEndsProgram_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Выход") << true;
        QTest::newRow("window system") << false;
    }
    void closingEndsProgram()
    {
        QFETCH(bool, byButton);
        QPointer<QWidget> memo = Form1->Memo1;
        QTimer::singleShot(0, Form1, [byButton] {
            QVERIFY(QTest::qWaitForWindowExposed(Form1));
            Form1->Memo1->SetText(QStringLiteral("unsaved text"));
            if (byButton)
                QTest::mouseClick(Form1->Button3, Qt::LeftButton);
            else
                Form1->windowHandle()->close();
        });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        bool timedOut = false;
        connect(&failsafe, &QTimer::timeout, this, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        failsafe.start(10000);
        Application->Run();
        QVERIFY(!timedOut);
        QCOMPARE(Form1, nullptr);
        QVERIFY(memo.isNull());
        QVERIFY(m_shown.isEmpty());
    }
};

VELMORA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
