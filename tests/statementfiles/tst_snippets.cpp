// The snippet menu on the editor: its table, how it opens and what an entry
// inserts. The menu answers through its seam except where the real menu is
// driven by its access letters.
#include "app/Unit1.h"
#include "platform/application/application.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// One line of the snippet table as plain data. A heading has neither group nor text, and a zero
// letter means that the caption marks no access letter.
struct Row {
    const char* group;  // nullptr for a group of the top level
    const char* item;
    const char* caption;
    const char* text;
    char letter;
};
// The macros turn each table line into a Row. The item's identifier becomes a string, which is the
// object name that findChild looks for later.
#define ROW_GROUP(item, caption, letter) Row{nullptr, #item, caption, nullptr, letter},
#define ROW_ENTRY(group, item, caption, text, letter) Row{#group, #item, caption, text, letter},
// Order matters here: a heading must come before its entries, because menuHoldsTheTable assigns
// each entry to the last heading it has passed.
const Row kTable[] = {VELMORA_SNIPPETS_TABLE_GROUP(ROW_GROUP, ROW_ENTRY)
                          VELMORA_SNIPPETS_OTHER_GROUPS(ROW_GROUP, ROW_ENTRY)};
#undef ROW_GROUP
#undef ROW_ENTRY

// The caption as shown, without the mark of its access letter.
QString shownCaption(QString text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A marker is skipped and the character after it taken as it is, so "&IN" gives "IN" and
        // "A&&B" gives "A&B". A lone marker at the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QString accessLetter(const QAction* action)
{
    // Qt gives the mnemonic as Alt plus the key. Taking key() drops the Alt, and the key code of a
    // letter is its capital, so the result compares directly with the capitals in the table.
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    return mnemonic.isEmpty() ? QString() : QString(QChar(mnemonic[0].key()));
}

}  // namespace

// The tests reach a snippet in three ways. choose() clicks the item without a menu, a context-menu
// event or key goes to the interceptor that init() installs, and realMenu removes that interceptor
// to drive a QMenu with keys. In the second way m_opened records the editor's state at the moment
// of opening and m_choice says what is picked, so a test sets m_choice before it sends the event.
class TestSnippets : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> m_form;
    // The state has to be copied when the menu opens, because a chosen entry moves the caret
    // straight away. The defaults of -1 cannot be mistaken for a real position.
    struct Opened {
        QPoint at;
        QWidget* focus = nullptr;
        qsizetype anchor = -1;
        qsizetype position = -1;
    };
    QList<Opened> m_opened;
    QString m_choice;  // item the user picks from the menu, empty: closes it

    TMemo* memo() const { return m_form->Memo1; }
    // The name must be that of an existing item, since findChild returns null for an unknown one.
    // No menu is opened, so focus and popup handling stay out of the test.
    void choose(const char* item) { m_form->findChild<TMenuItem*>(item)->Click(); }
    void select(int anchor, int position)
    {
        memo()->Select(anchor, position);
    }
    // Focus checks need an active window: until the window system has activated the form,
    // QApplication::focusWidget() does not report its widgets.
    void showActive()
    {
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

private slots:
    void init()
    {
        m_form = std::make_unique<TForm1>();
        m_opened.clear();
        m_choice.clear();
        // Stands in for the popup, so no menu loop blocks the test. It notes position, focus and
        // selection first and only then makes the choice, otherwise the record would show the
        // caret after the insertion.
        SetPopupInterceptor([this](TPopupMenu*, const QPoint& at) {
            m_opened << Opened{at, QApplication::focusWidget(), memo()->AnchorPos(),
                               memo()->CaretPos()};
            if (!m_choice.isEmpty())
                choose(m_choice.toLatin1().constData());
        });
    }
    void cleanup()
    {
        // The interceptor reads the editor through m_form, so it is taken out before the form is
        // destroyed.
        SetPopupInterceptor({});
        m_form.reset();
    }

    // Positions count a line break as one, although the texts are written with CR LF. After
    // "SELECT *" and its break the caret is therefore at 9, not 10.
    void insertion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::newRow("empty editor") << "" << 0 << 0 << QStringList{"SELECT1"} << "SELECT" << 6;
        // The second snippet starts where the first left the caret: 6 after SELECT, then 6 + 4 =
        // 10.
        QTest::newRow("SELECT then FROM, no blank added")
            << "" << 0 << 0 << QStringList{"SELECT1", "FROM1"} << "SELECTFROM" << 10;
        // The selection 7..11 covers "name". AVG() has five characters, so the caret ends at 12,
        // behind the closing parenthesis and not between the two.
        QTest::newRow("selected word replaced")
            << "SELECT name FROM T" << 7 << 11 << QStringList{"AVG1"} << "SELECT AVG() FROM T" << 12;
        // With the anchor behind the caret the insertion still starts at the lower end: 7 + 8
        // characters of COUNT(*) = 15.
        QTest::newRow("selection made backwards")
            << "SELECT name FROM T" << 11 << 7 << QStringList{"COUNT2"} << "SELECT COUNT(*) FROM T" << 15;
        QTest::newRow("CREATE TABLE skeleton, caret after the semicolon")
            << "" << 0 << 0 << QStringList{"CREATETABLE1"} << "CREATE TABLE ();" << 16;
        QTest::newRow("CREATE INDEX skeleton")
            << "" << 0 << 0 << QStringList{"CREATEINDEX1"} << "CREATE INDEX ON();" << 18;
        QTest::newRow("OR without its caption's blank") << "a  b" << 2 << 2 << QStringList{"OR1"} << "a OR b" << 4;
        QTest::newRow("TRIM has the item RIM1") << "x" << 1 << 1 << QStringList{"RIM1"} << "xTRIM()" << 7;
        QTest::newRow("on the second line")
            << "SELECT *\r\n" << 9 << 9 << QStringList{"FROM1"} << "SELECT *\r\nFROM" << 13;
        // The range 7..15 takes in the asterisk, the break at 8 and "WHERE " from 9 to 14. Only
        // "x" is left behind the two inserted characters, so the caret is at 9.
        QTest::newRow("selection across a line break")
            << "SELECT *\r\nWHERE x" << 7 << 15 << QStringList{"N9"} << "SELECT <>x" << 9;
    }
    void insertion()
    {
        QFETCH(QString, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QStringList, chosen);
        QFETCH(QString, after);
        QFETCH(int, caret);
        memo()->SetText(before);
        select(anchor, position);
        // The items are clicked one after another with no new selection in between, so each works
        // on the caret the previous one left.
        for (const QString& item : chosen)
            choose(item.toLatin1().constData());
        QCOMPARE(memo()->Text(), after);
        QCOMPARE(memo()->CaretPos(), caret);
        QVERIFY(memo()->SelLength() == 0);
    }

    void everyEntryInsertsItsText_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        // Headings are passed over because they have no text to insert. A new table entry gets its
        // own test row without any change here.
        for (const Row& row : kTable)
            if (row.group)
                QTest::newRow(row.item) << row.item << QString::fromUtf8(row.text);
    }
    void everyEntryInsertsItsText()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        choose(item.toLatin1().constData());
        QCOMPARE(memo()->Text(), text);
        // Guards against the caption being inserted in place of the text, which would bring the
        // access letter's marker along.
        QVERIFY(!memo()->Text().contains(u'&'));
        // The text's length equals the caret position only while no snippet holds a line break,
        // which is two characters in Text() but one position.
        QCOMPARE(memo()->CaretPos(), text.size());
        QVERIFY(!memo()->CanUndo());
    }

    void undoDoesNotTakeASnippetBack()
    {
        memo()->setFocus();
        QTest::keyClicks(memo(), "abc ");
        QVERIFY(memo()->CanUndo());
        choose("SELECT1");
        // An insertion also empties the undo memory of what was typed before it. Neither Ctrl+Z
        // nor Undo() may then remove the snippet or the typed "abc ".
        QVERIFY(!memo()->CanUndo());
        QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
        memo()->Undo();
        QCOMPARE(memo()->Text(), QStringLiteral("abc SELECT"));
    }

    void caretScrolledIntoView()
    {
        showActive();
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("SELECT %1\r\n").arg(i);
        memo()->SetText(text);
        // The end is measured on Content() and not on the local string, where each break takes two
        // characters.
        memo()->Select(memo()->Content().size(), memo()->Content().size());
        // Scrolling back moves only the view and leaves the caret at the end. The check that
        // follows makes sure the caret really is out of sight, as the test would prove nothing
        // otherwise.
        memo()->verticalScrollBar()->setValue(0);
        QVERIFY(!memo()->viewport()->rect().contains(memo()->CaretRect()));
        choose("WHERE1");
        QVERIFY(memo()->viewport()->rect().contains(memo()->CaretRect()));
    }

    void menuHoldsTheTable()
    {
        QMenu* top = m_form->PopupMenu1->Menu();
        QList<const QAction*> groups;
        QList<const QAction*> entries;
        for (const QAction* group : top->actions()) {
            groups << group;
            QVERIFY(group->menu());
            for (const QAction* entry : group->menu()->actions())
                entries << entry;
        }
        // These totals must be raised when the table grows. They also keep the at() calls of the
        // walk below within their lists if the table and the menu differ in length.
        QCOMPARE(groups.size(), 5);
        QCOMPARE(entries.size(), 50);

        // Walk the table and the menu side by side.
        qsizetype g = -1, e = 0;
        // The index g starts at -1, so the first heading moves it to 0, and it then stays on that
        // heading while its entries are compared. The index e runs on through all groups, since
        // the entries were collected in one flat list.
        for (const Row& row : kTable) {
            const QAction* action = row.group ? entries.at(e++) : groups.at(++g);
            QCOMPARE(action->objectName(), QString::fromLatin1(row.item));
            QCOMPARE(shownCaption(action->text()), QString::fromUtf8(row.caption));
            QCOMPARE(accessLetter(action), row.letter ? QString(QChar(row.letter)) : QString());
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(action->icon().isNull());
            QVERIFY(!action->isCheckable());
            QVERIFY(action->statusTip().isEmpty());
            QVERIFY(action->isEnabled() && action->isVisible());
            // Equal names and captions would not show an entry hanging under the wrong heading;
            // its parent menu does.
            if (row.group)
                QCOMPARE(action->parent(), groups.at(g)->menu());
        }
        QVERIFY(!top->toolTipsVisible());
    }

    // The letters are written out here on purpose of comparison with something other than the
    // table: menuHoldsTheTable checks the menu against that same table and would accept a wrong
    // letter found in both.
    void accessLettersAsListed_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("letter");
        QTest::newRow("group headings have none") << "N1" << "";
        QTest::newRow("N15 has none") << "N15" << "";
        QTest::newRow("functions group") << "SQL1" << "S";
        QTest::newRow("operator =") << "N4" << "";
        QTest::newRow("operator !<") << "N12" << "";
        QTest::newRow("%") << "N13" << "";
        QTest::newRow("_") << "N14" << "";
        QTest::newRow("IS NULL") << "ISNULL1" << "I";
        QTest::newRow("IN, since IS NULL holds I") << "IN1" << "N";
        QTest::newRow("NOT") << "NOT1" << "T";
        QTest::newRow("COUNT(*)") << "COUNT2" << "U";
        QTest::newRow("SUBSTRING") << "SUBSTRING1" << "B";
        QTest::newRow("DROP") << "DROP1" << "R";
    }
    void accessLettersAsListed()
    {
        QFETCH(QString, item);
        QFETCH(QString, letter);
        // findChild searches all levels below the top menu, so headings and entries are found
        // alike by object name.
        const QAction* action = m_form->PopupMenu1->Menu()->findChild<QAction*>(item);
        QVERIFY(action);
        QCOMPARE(accessLetter(action), letter);
    }

    // A letter that occurs twice in one QMenu only moves the highlight between its entries and
    // triggers none. Uniqueness is needed per menu, not overall: T belongs to both NOT and TRIM().
    void noTwoLettersAlikeOnALevel()
    {
        QList<QMenu*> levels{m_form->PopupMenu1->Menu()};
        for (const QAction* group : levels.first()->actions())
            levels << group->menu();
        for (QMenu* level : levels) {
            // The list starts empty for each menu, which is what limits the comparison to one
            // level.
            QStringList seen;
            for (const QAction* action : level->actions()) {
                const QString letter = accessLetter(action);
                if (letter.isEmpty())
                    continue;
                QVERIFY2(!seen.contains(letter), qPrintable(action->objectName()));
                seen << letter;
            }
        }
    }

    void rightClickTakesTheFocusFirst_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        // With only a caret, COUNT(*) goes in front of "x"; with 7..8 selected it replaces "x".
        // Both end at 7 + 8 = 15.
        QTest::newRow("caret") << 7 << 7 << "SELECT COUNT(*)x FROM T" << 15;
        QTest::newRow("selection") << 7 << 8 << "SELECT COUNT(*) FROM T" << 15;
    }
    void rightClickTakesTheFocusFirst()
    {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, after);
        QFETCH(int, caret);
        showActive();
        memo()->SetText("SELECT x FROM T");
        select(anchor, position);
        // The focus is put elsewhere first, so that finding it on the editor later proves that the
        // right click moved it.
        m_form->Button1->setFocus();
        QCOMPARE(QApplication::focusWidget(), m_form->Button1);

        m_choice = "COUNT2";
        const QPoint local(40, 30);
        const QPoint global = memo()->viewport()->mapToGlobal(local);
        // The event is built by hand and sent without a mouse press, so nothing but the
        // context-menu handling can move focus or caret. The point need not lie on the selection,
        // which has to survive.
        QContextMenuEvent click(QContextMenuEvent::Mouse, local, global);
        QApplication::sendEvent(memo()->viewport(), &click);

        QCOMPARE(m_opened.size(), 1);
        // The focus was recorded inside the interceptor, so this demands that the editor has it
        // before the menu opens and not merely after the choice.
        QCOMPARE(m_opened[0].focus, memo());
        QCOMPARE(m_opened[0].anchor, anchor);
        QCOMPARE(m_opened[0].position, position);
        QCOMPARE(m_opened[0].at, global);
        QCOMPARE(memo()->Text(), after);
        QCOMPARE(memo()->CaretPos(), caret);
        QCOMPARE(QApplication::focusWidget(), memo());
    }

    void keyboardOpensAtTopLeftOfTextArea_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("context-menu key") << "menu key";
        QTest::newRow("Shift+F10") << "shift f10";
    }
    void keyboardOpensAtTopLeftOfTextArea()
    {
        QFETCH(QString, request);
        showActive();
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("SELECT %1 FROM a_long_table_name\r\n").arg(i);
        memo()->SetText(text);
        memo()->setFocus();
        memo()->Select(memo()->Content().size(), memo()->Content().size());  // the caret far from the corner
        if (request == "menu key") {
            // The point (5, 5) differs from the expected corner, so a handler that simply used the
            // event's position would fail.
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), memo()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(memo(), &key);
        } else {
            QTest::keyClick(memo(), Qt::Key_F10, Qt::ShiftModifier);
        }
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].at, memo()->viewport()->mapToGlobal(QPoint(0, 0)));
        // m_choice is empty here, so opening the menu must leave the text as it was.
        QCOMPARE(memo()->Text(), text);
    }

    void otherKeysDoNotOpenIt()
    {
        memo()->setFocus();
        QTest::keyClick(memo(), Qt::Key_F10);
        // Shift+F10 must match exactly; a further Ctrl makes it another key.
        QTest::keyClick(memo(), Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_opened.size(), 0);
    }

    void noMenuWithoutAutoPopup()
    {
        m_form->PopupMenu1->AutoPopup = false;
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), memo()->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(memo()->viewport(), &click);
        QCOMPARE(m_opened.size(), 0);
        // The interceptor would not notice a menu opened around it, so the window system's popup
        // is checked too.
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The real menu, chosen through its access letters.
    void realMenu_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("after");
        QTest::newRow("S then A: AVG()") << QList<int>{Qt::Key_S, Qt::Key_A} << "AVG()";
        QTest::newRow("S then T: TRIM()") << QList<int>{Qt::Key_S, Qt::Key_T} << "TRIM()";
        QTest::newRow("Esc closes without a choice") << QList<int>{Qt::Key_Escape} << "";
        // Down highlights the first heading, Right opens its submenu and Return takes the entry
        // highlighted there, which is the table's first.
        QTest::newRow("arrows into the first group") << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Return}
                                                     << "CREATE TABLE ();";
    }
    void realMenu()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, after);
        // Takes out the interceptor set by init(), otherwise no QMenu would appear and the key
        // driver would have nothing to work on.
        SetPopupInterceptor({});
        showActive();
        m_form->Button1->setFocus();

        QPoint shownAt;
        qsizetype next = 0;
        QWidget* lastPopup = nullptr;
        QTimer driver;
        driver.setInterval(10);
        // The timer has to do the typing, because the event sent further down runs the menu's own
        // loop and the test function cannot go on until the menu has closed. The captured locals
        // outlive the timer's use, as driver is destroyed together with them.
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            // Keys go to a menu the window system has made active, as a user's
            // keys do; one pressed before that leaves a late activation behind.
            if (!popup || next >= keys.size() || QGuiApplication::focusWindow() != popup->windowHandle())
                return;
            // The position is read before the first key, while the popup is still the top menu and
            // not a submenu.
            if (next == 0)
                shownAt = popup->pos();
            // A key that opened a submenu is answered by the submenu.
            if (popup == lastPopup && keys[next - 1] != Qt::Key_Down)
                return;
            lastPopup = popup;
            // The index is advanced before the key is delivered, so a timer tick that fires while
            // the menu handles the key does not send it twice.
            QTest::keyClick(popup, Qt::Key(keys[next++]));
        });
        driver.start();
        // Only a guard against a menu left open; it ends with this test.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] {
            // Closing goes from the innermost popup outwards, as each close makes the parent menu
            // the active one again. The blocked call then returns and the checks can fail instead
            // of hanging.
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        guard.start(30000);
        const QPoint global = memo()->viewport()->mapToGlobal(QPoint(20, 15));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 15), global);
        QApplication::sendEvent(memo()->viewport(), &click);

        QCOMPARE(shownAt, global);
        // Shows that the menu took the whole sequence and did not close early with the expected
        // text by chance.
        QCOMPARE(next, keys.size());
        QCOMPARE(memo()->Text(), after);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(QApplication::focusWidget(), memo());
    }
};

// The application object must exist before any form, as widgets cannot be made without it. The
// forms come later, in init(), and the exit code is the number of failed tests.
int main(int argc, char** argv)
{
    TApplication app(argv[0]);
    TestSnippets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snippets.moc"
