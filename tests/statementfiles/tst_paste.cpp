// "Вставка": the clipboard's text into the editor as an ordinary, undoable
// edit; nothing at all without text on the clipboard.
#include "app/Unit1.h"
#include "platform/application/application.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>

// Each test works on a fresh form: it fills the editor, places the caret or selection, loads the
// clipboard and runs the paste button's handler, then reads text and caret back. The handler is
// called directly where only the edit matters and clicked with the mouse where focus matters. Undo
// closes each test, because one step has to remove the paste and nothing typed before it.
class TestPaste : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> m_form;

    TMemo* memo() const { return m_form->Memo1; }
    void select(int anchor, int position)
    {
        memo()->Select(anchor, position);
    }

private slots:
    void init() { m_form = std::make_unique<TForm1>(); }
    void cleanup() { m_form.reset(); }

    void pasted_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::newRow("at the caret") << "SELECT  FROM T" << 7 << 7 << "*" << "SELECT * FROM T" << 8;
        QTest::newRow("over the selection") << "SELECT x FROM T" << 7 << 8 << "a, b" << "SELECT a, b FROM T" << 11;
        // The caret counts a line break as one position although Text() gives CR LF: 8 + 1 + 6 + 1
        // + 7 = 23, while the text has 25 characters.
        QTest::newRow("lines") << "" << 0 << 0 << "SELECT *\r\nFROM T\nWHERE 1" << "SELECT *\r\nFROM T\r\nWHERE 1"
                               << 23;
        QTest::newRow("cyrillic and the euro sign kept") << "" << 0 << 0 << QStringLiteral("'Ёж €'")
                                                          << QStringLiteral("'Ёж €'") << 6;
        // The emoji takes two UTF-16 units but yields one question mark, so the caret is 4 + 2 + 3
        // = 9. The literal is split because two question marks followed by an apostrophe form a
        // trigraph.
        QTest::newRow("outside the code page becomes ?")
            << "" << 0 << 0 << QStringLiteral("'日本', '😀'") << QStringLiteral("'?" "?', '?'") << 9;
    }
    void pasted()
    {
        QFETCH(QString, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        QFETCH(int, caret);
        memo()->SetText(before);
        select(anchor, position);
        QGuiApplication::clipboard()->setText(clipboard);
        m_form->Button4Click(m_form->Button4);
        QCOMPARE(memo()->Text(), after);
        QCOMPARE(memo()->CaretPos(), caret);
        QVERIFY(memo()->SelLength() == 0);
        // An ordinary edit: Undo takes it back.
        memo()->Undo();
        // Replacing a selection must be a single undo step, or the first Undo would bring back
        // only part of the earlier text.
        QCOMPARE(memo()->Text(), before);
    }

    void noTextOnClipboard_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("cleared") << "cleared";
        QTest::newRow("empty text") << "empty";
        QTest::newRow("picture only") << "picture";
    }
    void noTextOnClipboard()
    {
        QFETCH(QString, content);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (content == "cleared") {
            clipboard->clear();
        } else if (content == "empty") {
            clipboard->setText(QString());
        } else {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::red);
            clipboard->setImage(picture);
            QVERIFY(!clipboard->mimeData()->hasText());
        }
        memo()->SetText("SELECT x FROM T");
        memo()->setFocus();
        // The typed letter goes in at position 0 and moves "x" to 8..9. It is the marker edit: an
        // empty paste that cleared the selection or added an undo step would show in the checks
        // below.
        QTest::keyClicks(memo(), "y");
        select(8, 9);
        m_form->Button4Click(m_form->Button4);
        QCOMPARE(memo()->Text(), QStringLiteral("ySELECT x FROM T"));
        QCOMPARE(memo()->AnchorPos(), 8);
        QCOMPARE(memo()->CaretPos(), 9);
        memo()->Undo();  // the typed "y" is still the last edit
        QCOMPARE(memo()->Text(), QStringLiteral("SELECT x FROM T"));
    }

    void focusStaysOnTheButton()
    {
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        // Qt reports a focus widget only while the window is active, so the focus checks have to
        // wait for this.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        memo()->setFocus();
        QTest::keyClicks(memo(), "SELECT ");
        QGuiApplication::clipboard()->setText("1");
        QTest::mouseClick(m_form->Button4, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), m_form->Button4);
        QCOMPARE(memo()->Text(), QStringLiteral("SELECT 1"));

        // Back in the editor, Undo as the first action removes the paste.
        QTest::mouseClick(memo()->viewport(), Qt::LeftButton, {}, QPoint(200, 40));
        QCOMPARE(QApplication::focusWidget(), memo());
        QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo()->Text(), QStringLiteral("SELECT "));
    }
};

int main(int argc, char** argv)
{
    TApplication app(argv[0]);
    TestPaste test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_paste.moc"
