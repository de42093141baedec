// The standard message box: its contents, Ctrl+C, modality and where the
// focus goes afterwards.
#include "platform/dialogs/messagebox.h"
#include "tests/testapplication.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

// Checks the message box first as an object, then as the blocking call a program makes.
// StandardMessageBox is built and inspected directly for its contents and for the text that Ctrl+C
// copies. ShowMessageBox() returns only after the box has closed, so a timer started beforehand
// finds the box, records what is needed and closes it from inside. The clipboard is shared by the
// tests, so what it held before must not be relied on.
class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void contents_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("error") << int(QMessageBox::Critical) << "Table not found." << "Table not found.";
        // Either order of the two characters counts as one line break, not two.
        QTest::newRow("no icon, LF CR") << int(QMessageBox::NoIcon) << "first\n\rsecond" << "first\nsecond";
        QTest::newRow("CR LF") << int(QMessageBox::NoIcon) << "first\r\nsecond" << "first\nsecond";
        QTest::newRow("markup stays text") << int(QMessageBox::Critical) << "<b>x</b>" << "<b>x</b>";
    }
    void contents()
    {
        QFETCH(int, icon);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        StandardMessageBox box({nullptr, QStringLiteral("Caption"), text, QMessageBox::Icon(icon)});
        QCOMPARE(box.windowTitle(), QStringLiteral("Caption"));
        QCOMPARE(box.text(), shown);
        QCOMPARE(box.textFormat(), Qt::PlainText);
        QCOMPARE(box.icon(), QMessageBox::Icon(icon));
        // Two rows have an icon and two have none, so both outcomes of this comparison are met.
        QCOMPARE(box.iconPixmap().isNull(), icon == QMessageBox::NoIcon);
        const QList<QAbstractButton*> buttons = box.buttons();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(box.standardButton(buttons.front()), QMessageBox::Ok);
        // The "&" that marks a keyboard shortcut is dropped, so "&OK" and "OK" both pass.
        QCOMPARE(buttons.front()->text().remove(u'&'), QStringLiteral("OK"));
        QVERIFY(buttons.front()->icon().isNull());
        // A title bar with the close box only.
        QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void ctrlCCopiesEverything()
    {
        StandardMessageBox box({nullptr, QStringLiteral("Velmora 1.0"), QStringLiteral("line one\n\rline two"),
                                QMessageBox::Critical});
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // A known text goes in first, so the comparison below cannot pass on something left there
        // earlier.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("---------------------------\n"
                                "Velmora 1.0\n"
                                "---------------------------\n"
                                "line one\n"
                                "line two\n"
                                "---------------------------\n"
                                "OK   \n"
                                "---------------------------\n"));
        QVERIFY(box.isVisible());  // copying does not close the box
    }

    // The real box: modal for the whole program; closing it returns the focus
    // to where it was in the window that was active.
    void modalAndFocusRestored()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The second field, because the first could get the focus merely by being first in the
        // window.
        second->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), second);

        // Filled in by the timer while the box is open. Afterwards the pointer is only tested for
        // null, never followed, as the box may be gone.
        QWidget* modal = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        QString copied;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // Until the box is up there is nothing to press, so the next tick tries again.
            if (!box || !box->isVisible())
                return;
            // Stopped before any key is sent, so a further tick cannot send the keys a second
            // time.
            poll.stop();
            modal = box;
            modality = box->windowModality();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
            // Return presses OK, which closes the box and lets ShowMessageBox() return.
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start();
        ShowMessageBox({nullptr, QStringLiteral("Velmora 1.0"), QStringLiteral("Failure."), QMessageBox::Critical});
        // Null here would mean that the timer never found a visible modal box.
        QVERIFY(modal);
        QCOMPARE(modality, Qt::ApplicationModal);
        QVERIFY(copied.contains(QStringLiteral("\nFailure.\n")));
        // Activation comes back from the window system through events, so this check and the next
        // are retried for a while.
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QTRY_COMPARE(QApplication::focusWidget(), second);
    }
};

VELMORA_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
