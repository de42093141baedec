// The editor control: 8-bit text in the program's code page, its lines,
// focus keys, no wrapping and a selection hidden while it lacks the focus.
#include "platform/memo/memo.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

// Drives a TMemo by key, mouse, input method and drop events and by direct calls, then compares
// its text, lines, positions and painted picture with what is expected. Each test, and each row of
// a table, gets a fresh window from init(), with the memo between two buttons that can take the
// focus from it; cleanup() destroys it all. Text goes in with various line breaks and comes out
// with CR LF. Tests that measure, paint or move the focus show the window and wait for it first.
class TestMemo : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // These three belong to m_window through Qt's parent and child ownership. They dangle after
    // cleanup() and are set anew by init(), so they must not be deleted here.
    TMemo* m_memo = nullptr;
    QPushButton* m_before = nullptr;
    QPushButton* m_after = nullptr;

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        // The order of creation gives the order of the focus chain: before, memo, after.
        // tabMovesTheFocus() relies on it.
        m_before = new QPushButton("before", m_window.get());
        m_memo = new TMemo(m_window.get());
        m_after = new QPushButton("after", m_window.get());
        layout->addWidget(m_before);
        layout->addWidget(m_memo);
        layout->addWidget(m_after);
        // Small enough that 400 characters in a line and 30 lines of text do not fit, which the
        // scrolling tests need.
        m_window->resize(300, 200);
    }
    // Qt Test calls this after a failed test too, so no window is left to take the focus from the
    // next one.
    void cleanup() { m_window.reset(); }

    void enteredAsTheCodePageHoldsIt_data()
    {
        // Five ways times four texts give 20 rows. What is held must not depend on the way the
        // text came in.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("held");
        const QStringList ways{"typed", "input method", "dropped", "inserted", "whole text"};
        for (const QString& way : ways) {
            QTest::addRow("%s, cyrillic", qPrintable(way)) << way << QStringLiteral("Ёлка") << QStringLiteral("Ёлка");
            QTest::addRow("%s, CJK", qPrintable(way)) << way << QStringLiteral("日本") << QStringLiteral("??");
            QTest::addRow("%s, one character beyond 16 bits", qPrintable(way))
                << way << QStringLiteral("a😀b") << QStringLiteral("a?b");
            // Both characters are in the code page. The no-break space must come back as itself
            // and not as an ordinary space.
            QTest::addRow("%s, euro and no-break space", qPrintable(way))
                << way << QStringLiteral("€\u00A0") << QStringLiteral("€\u00A0");
        }
    }
    void enteredAsTheCodePageHoldsIt()
    {
        QFETCH(QString, way);
        QFETCH(QString, entered);
        QFETCH(QString, held);
        if (way == "typed") {
            // With Key_unknown only the event's text can tell the editor what to enter, and the
            // whole string arrives in one press.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, entered);
            QApplication::sendEvent(m_memo, &key);
        } else if (way == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString(entered);
            QApplication::sendEvent(m_memo, &commit);
        } else if (way == "dropped") {
            // The using declaration makes the protected member nameable here. The pointer taken
            // through it still belongs to the class that declares the function, so it applies to
            // m_memo without a cast.
            struct Dropping : TMemo {
                using TMemo::insertFromMimeData;
            };
            QMimeData data;
            data.setText(entered);
            // Through a pointer to the protected member: the editor is no Dropping.
            (m_memo->*&Dropping::insertFromMimeData)(&data);
        } else if (way == "inserted") {
            m_memo->SetSelText(entered);
        } else {
            // This replaces the whole content while the other ways insert at the caret; in the
            // fresh editor both leave the same text.
            m_memo->SetText(entered);
        }
        QCOMPARE(m_memo->Text(), held);
    }

    // Shift+Enter used to enter U+2028, which the code page wrote as "?".
    void everyLineBreakIsCrLf_data()
    {
        // Rows with the way "key" use key and modifiers and leave the separator empty; all other
        // rows use the separator and leave both numbers at 0.
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("separator");
        const QList<QPair<const char*, int>> keys{{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
        const QList<QPair<const char*, int>> mods{{"", Qt::NoModifier},
                                                   {"Shift+", Qt::ShiftModifier},
                                                   {"Ctrl+", Qt::ControlModifier},
                                                   {"Ctrl+Shift+", Qt::ControlModifier | Qt::ShiftModifier}};
        for (const auto& [keyName, key] : keys)
            for (const auto& [modName, mod] : mods) {
                // Key_Enter is the key on the keypad, so its presses carry KeypadModifier too:
                // Shift+Enter becomes Shift and Keypad together.
                const int modifiers = mod | (key == Qt::Key_Enter ? int(Qt::KeypadModifier) : 0);
                QTest::addRow("key %s%s", modName, keyName) << "key" << key << modifiers << QString();
            }
        // Six separators in five ways would be 30 rows. "typed" keeps only U+2028, U+2029 and NEL,
        // as the condition below drops CR LF, CR and LF for it, which leaves 27.
        const QList<QPair<const char*, QString>> separators{
            {"U+2028", QString(QChar::LineSeparator)}, {"U+2029", QString(QChar::ParagraphSeparator)},
            {"NEL", QString(QChar(0x0085))},           {"CR LF", QStringLiteral("\r\n")},
            {"CR", QStringLiteral("\r")},              {"LF", QStringLiteral("\n")}};
        // A key's own text is a character: CR or LF alone there is the Return key's.
        for (const QString way : {"typed", "input method", "dropped", "inserted", "whole text"})
            for (const auto& [name, separator] : separators)
                if (way != "typed" || (!separator.startsWith(u'\r') && separator != "\n"))
                    QTest::addRow("%s, %s", qPrintable(way), name) << way << 0 << 0 << separator;
    }
    void everyLineBreakIsCrLf()
    {
        QFETCH(QString, way);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, separator);
        if (way == "key") {
            m_window->show();
            m_memo->setFocus();
            QTest::keyClicks(m_memo, "A");
            QTest::keyClick(m_memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTest::keyClicks(m_memo, "B");
        } else if (way == "typed") {
            // Three presses, so the separator is the whole text of its own key event; the ways
            // below pass it in the middle of one string.
            for (const QString& text : {QStringLiteral("A"), separator, QStringLiteral("B")}) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
                QApplication::sendEvent(m_memo, &press);
            }
        } else if (way == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString("A" + separator + "B");
            QApplication::sendEvent(m_memo, &commit);
        } else if (way == "dropped") {
            struct Dropping : TMemo {
                using TMemo::insertFromMimeData;
            };
            QMimeData data;
            data.setText("A" + separator + "B");
            (m_memo->*&Dropping::insertFromMimeData)(&data);
        } else if (way == "inserted") {
            m_memo->SetSelText("A" + separator + "B");
        } else {
            m_memo->SetText("A" + separator + "B");
        }
        // The text, the list of lines and the line count have to agree. For CR LF this also shows
        // that the pair is taken as one break: counted singly, it would give three lines.
        QCOMPARE(m_memo->Text(), QStringLiteral("A\r\nB"));
        QCOMPARE(m_memo->Lines(), (QStringList{"A", "B"}));
        QCOMPARE(m_memo->Content().lineCount(), 2);
    }

    void everyCharacterOfTheCodePageKept()
    {
        // Every character the code page has, each once, line breaks aside.
        QString text;
        // Starts at 1 to leave out the NUL. A character belongs to the code page if
        // Representable() returns it unchanged; halves of surrogate pairs are no characters on
        // their own and are skipped.
        for (int u = 1; u < 0x10000; ++u) {
            const QChar c(u);
            if (!c.isSurrogate() && TMemo::Representable(QString(c)) == QString(c) && c != u'\r' && c != u'\n')
                text += c;
        }
        // With the NUL, CR and LF left out above, 253 makes 256, one character for each value of a
        // byte.
        QCOMPARE(text.size(), 253);
        m_memo->SetText(text);
        QCOMPARE(m_memo->Text(), text);
        // One line only: no control character apart from CR and LF may break it.
        QCOMPARE(m_memo->Lines(), QStringList{text});
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // A line break ends a line, and what follows the last break counts only if it holds
        // something. So no text gives an empty list, while a lone break gives one empty line.
        QTest::newRow("empty editor has none") << "" << QStringList{};
        QTest::newRow("one line") << "SELECT 1" << QStringList{"SELECT 1"};
        QTest::newRow("last empty line not counted") << "SELECT 1\r\n" << QStringList{"SELECT 1"};
        // Two breaks end two lines, "a" and an empty one; just the empty rest after the second
        // break is dropped.
        QTest::newRow("only that one") << "a\r\n\r\n" << QStringList{"a", ""};
        QTest::newRow("a single line break") << "\r\n" << QStringList{""};
        QTest::newRow("empty lines inside") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        // Lines used to be cut at 4096 characters.
        QTest::newRow("long line read whole") << QString(5000, u'x') + "\r\nb" << QStringList{QString(5000, u'x'), "b"};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        m_memo->SetText(text);
        QCOMPARE(m_memo->Lines(), lines);
        // toLatin1() gives the expected bytes only because the rows hold nothing but ASCII. A row
        // with Cyrillic text would need the bytes of the code page here.
        QList<QByteArray> ansi;
        for (const QString& line : lines)
            ansi << line.toLatin1();
        QCOMPARE(m_memo->AnsiLines(), ansi);
    }

    void tabMovesTheFocus()
    {
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // Qt gives a widget the focus only in an active window; without the wait focusWidget()
        // could still be null below.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_memo->setFocus();
        QTest::keyClick(m_memo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_after);
        m_memo->setFocus();
        QTest::keyClick(m_memo, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), m_before);
        // Neither key may leave a tab character in the text on its way out.
        QCOMPARE(m_memo->Text(), QString());
    }

    void enterInsertsALineBreak()
    {
        // The window is not shown here: QTest sends the keys to the widget it is given, whether or
        // not that has the focus.
        m_memo->setFocus();
        QTest::keyClicks(m_memo, "a");
        QTest::keyClick(m_memo, Qt::Key_Return);
        QTest::keyClicks(m_memo, "b");
        QCOMPARE(m_memo->Text(), QStringLiteral("a\r\nb"));
    }

    void longLinesScrollSideways_data()
    {
        QTest::addColumn<QString>("line");
        // Both lines are far wider than the window. The repeated piece of the second row is 12
        // characters long, so that line has 12 * 16000 + 3 = 192,003.
        QTest::newRow("400 characters") << QString(400, u'w') + "END";
        // Many of the chunks the editor measures in, and tabs whose stops
        // depend on all before them.
        QTest::newRow("200,000 characters with tabs") << QStringLiteral("SELECT\t'x', ").repeated(16000) + "END";
    }
    void longLinesScrollSideways()
    {
        QFETCH(QString, line);
        m_window->show();
        // The range and visibility of the scroll bars are settled only once the window has been
        // laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_memo->SetText(line);
        QCOMPARE(m_memo->Content().lineCount(), 1);
        QScrollBar* sideways = m_memo->horizontalScrollBar();
        QVERIFY(sideways->isVisible());
        // The vertical bar has to be there even though a single line gives it nothing to scroll.
        QVERIFY(m_memo->verticalScrollBar()->isVisible());
        QVERIFY(sideways->maximum() > 0);
        m_memo->setFocus();
        QTest::keyClick(m_memo, Qt::Key_End);
        // The position after the last character equals the length of the line. The caret must then
        // be in view with the bar at its very end, so the measured width has to agree with where
        // the caret is drawn.
        QCOMPARE(m_memo->CaretPos(), line.size());
        QVERIFY(m_memo->viewport()->rect().contains(m_memo->CaretRect()));
        QCOMPARE(sideways->value(), sideways->maximum());
        QTest::keyClick(m_memo, Qt::Key_Home);
        QCOMPARE(sideways->value(), 0);
    }

    // The editing keys, as a table: '|' is the caret, '[' the anchor of a
    // selection; keys are typed one after another.
    void editingKeys_data()
    {
        // In both texts "\n" stands for the editor's CR LF and counts as one position, as in the
        // editor. "a[bc|d" means anchor 1 and caret 3 in "abcd", with "bc" selected.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::newRow("Ctrl+Right to the next word") << "|SELECT a, b" << "ctrl+right" << "SELECT |a, b";
        QTest::newRow("Ctrl+Right over a comma") << "SELECT a|, b" << "ctrl+right" << "SELECT a, |b";
        QTest::newRow("Ctrl+Left to the word's start") << "SELECT a, bc|" << "ctrl+left" << "SELECT a, |bc";
        // Ctrl+Left at a line's start used to cross the line break and the
        // last word of the line before.
        QTest::newRow("Ctrl+Left at a line's start to the end of the line before")
            << "SELECT a\n|FROM t" << "ctrl+left" << "SELECT a|\nFROM t";
        // The end of the line before is a stop of its own: the caret goes from 10 to 9, then to 7,
        // where "ab" starts.
        QTest::newRow("Ctrl+Left twice from a line's start to the word before")
            << "SELECT ab\n|FROM t" << "ctrl+left ctrl+left" << "SELECT |ab\nFROM t";
        // Leading blanks are crossed up to the line's start, but the break before them is left for
        // the next press.
        QTest::newRow("Ctrl+Left after a line's blanks to its start")
            << "SELECT a\n  |FROM t" << "ctrl+left" << "SELECT a\n|  FROM t";
        QTest::newRow("Ctrl+Left at a line's start after trailing blanks")
            << "SELECT a  \n|FROM t" << "ctrl+left" << "SELECT a  |\nFROM t";
        QTest::newRow("Ctrl+Left over empty lines one at a time") << "a\n\n|b" << "ctrl+left ctrl+left" << "a|\n\nb";
        QTest::newRow("Ctrl+Right at a line's end to the next line's start")
            << "SELECT a|\nFROM t" << "ctrl+right" << "SELECT a\n|FROM t";
        // The line's end is a stop in this direction too, so one press never both skips the blanks
        // and crosses the break.
        QTest::newRow("Ctrl+Right over trailing blanks stops at the line's end")
            << "SELECT a| \nFROM t" << "ctrl+right" << "SELECT a |\nFROM t";
        // The anchor stays at 3 and only the caret moves, to 2, so the break between them is
        // selected and the caret stands before the anchor.
        QTest::newRow("Ctrl+Shift+Left at a line's start selects the line break")
            << "ab\n|cd" << "ctrl+shift+left" << "ab|\n[cd";
        // The caret passes the end of "x" at column 1 and returns to column 6, so the wanted
        // column must outlast a line too short for it.
        QTest::newRow("Down keeps its column over a short line")
            << "abcdef|\nx\nabcdefgh" << "down down" << "abcdef\nx\nabcdef|gh";
        QTest::newRow("Up from the first line goes nowhere") << "ab|c\nd" << "up" << "ab|c\nd";
        QTest::newRow("Shift+End selects to the line's end") << "ab|cd\nef" << "shift+end" << "ab[cd|\nef";
        QTest::newRow("Shift+Left over a line break") << "ab\n|cd" << "shift+left" << "ab|\n[cd";
        // The caret goes from 3 to 1, the start of the selection, and not one further to the left.
        QTest::newRow("Left ends a selection at its start") << "a[bc|d" << "left" << "a|bcd";
        QTest::newRow("Ctrl+End and Home") << "|ab\ncd" << "ctrl+end home" << "ab\n|cd";
        QTest::newRow("typing replaces the selection") << "[abc| def" << "type:x" << "x| def";
        QTest::newRow("Backspace and Delete") << "ab|cd" << "backspace delete" << "a|d";
        QTest::newRow("Ctrl+Backspace takes the word") << "SELECT abc|" << "ctrl+backspace" << "SELECT |";
        QTest::newRow("Ctrl+Backspace at a line's start takes the line break")
            << "SELECT ab\n|cd" << "ctrl+backspace" << "SELECT ab|cd";
        QTest::newRow("Enter breaks the line") << "ab|cd" << "return" << "ab\n|cd";
        QTest::newRow("typing is one step of Undo") << "|" << "type:abc undo" << "|";
        // Undo brings back both removed characters but leaves the typing: changing from typing to
        // Backspace starts a new step.
        QTest::newRow("Backspaces in a row are one step") << "|" << "type:abc backspace backspace undo" << "abc|";
        QTest::newRow("Deletes in a row are one step") << "a|bcd" << "delete delete undo" << "a|bcd";
        QTest::newRow("Redo") << "|" << "type:ab undo ctrl+shift+z" << "ab|";
        QTest::newRow("Ctrl+A selects all") << "a|b\nc" << "ctrl+a" << "[ab\nc|";
    }
    void editingKeys()
    {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        // Each mark found after the other is one place too far right, as the first still stands in
        // the string. For "a[bc|d" the bar is at 4 and the bracket at 1, which gives caret 3 and
        // anchor 1. Without a bracket the anchor is the caret.
        const auto unmark = [](QString marked, qsizetype& anchor, qsizetype& caret) {
            const qsizetype bar = marked.indexOf(u'|');
            const qsizetype bracket = marked.indexOf(u'[');
            caret = bar - (bracket >= 0 && bracket < bar ? 1 : 0);
            anchor = bracket < 0 ? caret : bracket - (bar < bracket ? 1 : 0);
            return marked.remove(u'|').remove(u'[');
        };
        // The reverse of unmark: the bracket goes in first and pushes the caret one place on if it
        // comes later. Anchor 3 and caret 2 in "ab\ncd" give "ab|\n[cd".
        const auto mark = [](QString text, qsizetype anchor, qsizetype caret) {
            if (anchor != caret)
                text.insert(anchor, u'[');
            return text.insert(caret + (anchor != caret && anchor < caret ? 1 : 0), u'|');
        };
        qsizetype anchor = 0;
        qsizetype caret = 0;
        const QString text = unmark(before, anchor, caret);
        m_memo->SetText(QString(text).replace(u'\n', QStringLiteral("\r\n")));
        m_memo->Select(anchor, caret);
        m_memo->setFocus();
        const QHash<QString, Qt::Key> names{{"left", Qt::Key_Left},   {"right", Qt::Key_Right},
                                            {"up", Qt::Key_Up},       {"down", Qt::Key_Down},
                                            {"home", Qt::Key_Home},   {"end", Qt::Key_End},
                                            {"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Delete},
                                            {"return", Qt::Key_Return}, {"a", Qt::Key_A}, {"z", Qt::Key_Z}};
        // Steps are split at blanks, so the text after "type:" cannot contain one.
        for (const QString& key : keys.split(u' ')) {
            if (key.startsWith("type:")) {
                QTest::keyClicks(m_memo, key.mid(5));
            } else if (key == "undo") {
                m_memo->Undo();
            } else {
                QStringList parts = key.split(u'+');
                Qt::KeyboardModifiers modifiers;
                // All parts but the last are modifiers, and any name other than "ctrl" counts as
                // Shift.
                for (const QString& modifier : parts.mid(0, parts.size() - 1))
                    modifiers |= modifier == "ctrl" ? Qt::ControlModifier : Qt::ShiftModifier;
                // A misspelt key name in the table fails here by name; the lookup would otherwise
                // return a default key and the row would fail for an unclear reason.
                QVERIFY2(names.contains(parts.last()), qPrintable(key));
                QTest::keyClick(m_memo, names[parts.last()], modifiers);
            }
        }
        // Back to one character for each break, so that the editor's positions fit the string the
        // marks are put into.
        const QString held = m_memo->Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(mark(held, m_memo->AnchorPos(), m_memo->CaretPos()), after);
    }

    // A drag held below or above the text used to scroll one line per mouse
    // move and then stop: the selection reached the view's edge only. Held
    // still outside, it goes on to the end, step by step, and stops with
    // the button or back inside.
    void dragHeldOutsideScrollsOn_data()
    {
        QTest::addColumn<bool>("down");
        QTest::newRow("below the text, to the last line") << true;
        QTest::newRow("above the text, to the first line") << false;
    }
    void dragHeldOutsideScrollsOn()
    {
        QFETCH(bool, down);
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("line %1").arg(i);
        m_memo->SetText(lines.join(QStringLiteral("\r\n")));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QWidget* view = m_memo->viewport();
        QScrollBar* bar = m_memo->verticalScrollBar();
        // Leaves enough to scroll that a single step cannot reach the end.
        QVERIFY(bar->maximum() > 10);
        // For the drag upwards the caret first goes to the end of the text, which brings the last
        // line into view.
        if (!down)
            m_memo->Select(m_memo->Content().size(), m_memo->Content().size());
        const int startLine = m_memo->Content().lineOf(m_memo->CaretPos());
        // The press is aimed at the height of the caret, so the anchor is set on startLine.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, m_memo->CaretRect().center().y()));
        // Built by hand because the move must report the left button as held, and the point may
        // lie outside the view.
        const auto moveTo = [view](QPoint point) {
            QMouseEvent move(QEvent::MouseMove, point, view->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(view, &move);
        };
        moveTo(QPoint(5, view->height() / 2));   // inside: no scrolling of its own
        QVERIFY(!m_memo->AutoScrolling());
        // One move out, then none: the view scrolls on by itself.
        moveTo(QPoint(5, down ? view->height() + 5 : -5));
        QVERIFY(m_memo->AutoScrolling());
        const int endLine = down ? 29 : 0;
        // The macro keeps the event loop running while it waits, which the scrolling needs to go
        // on without further mouse moves. The 30 lines are numbered from 0, so the last is 29.
        QTRY_COMPARE_WITH_TIMEOUT(m_memo->Content().lineOf(m_memo->CaretPos()), endLine, 60000);
        QCOMPARE(bar->value(), down ? bar->maximum() : 0);
        // Scrolling moves the caret alone; the anchor must stay on the line where the button went
        // down.
        QCOMPARE(m_memo->Content().lineOf(m_memo->AnchorPos()), startLine);
        // Back inside, it stops; out again it goes on, until the button is let go.
        moveTo(QPoint(5, view->height() / 2));
        QVERIFY(!m_memo->AutoScrolling());
        moveTo(QPoint(5, down ? view->height() + 5 : -5));
        // The view is already at its end here, yet moving out has to turn the scrolling on again.
        QVERIFY(m_memo->AutoScrolling());
        // Released outside the view, so it is the button and not a return inside that stops the
        // scrolling.
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, down ? view->height() + 5 : -5));
        QVERIFY(!m_memo->AutoScrolling());
        QCOMPARE(m_memo->Content().lineOf(m_memo->AnchorPos()), startLine);
    }

    void selectionHiddenWhileUnfocused()
    {
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_memo->SetText("SELECT name FROM T");
        m_memo->SetCaretWidth(0);  // no blinking caret in the pictures
        // An empty selection where "name" starts, so the first picture has the same text without
        // any highlight.
        m_memo->Select(7, 7);
        m_after->setFocus();
        const QImage plain = m_memo->viewport()->grab().toImage();

        m_memo->Select(7, 11);
        // Positions 7 to 11 cover "name" after the seven characters of "SELECT ". Without the
        // focus the picture must match the plain one to the pixel.
        QCOMPARE(m_memo->viewport()->grab().toImage(), plain);  // hidden

        m_memo->setFocus();
        // The caret has no width, so the difference comes from the selection and not from a caret
        // drawn on getting the focus.
        QVERIFY(m_memo->viewport()->grab().toImage() != plain);  // shown again
        // The selection was set without the focus and is still there: hiding affects the painting
        // only.
        QCOMPARE(m_memo->SelText(), QStringLiteral("name"));
    }
};

// The generated main() creates the application object, which must exist before init() makes the
// first widget.
QTEST_MAIN(TestMemo)
#include "tst_memo.moc"
