// What each key asks of the grid, in the grid itself and in its open in-place
// editor: one table for the decision both share.
#include "platform/grid/gridkeys.h"

#include <QKeyEvent>
#include <QTest>

using gridkeys::Action;
using gridkeys::Target;

// Builds single key presses and compares what gridkeys makes of them with the expected results.
// actionOf_data() fills a table of target, key, modifiers, text and expected action; Qt Test calls
// actionOf() once for each row, which turns the row into a key event and asks for its action.
// typedChar() checks separately which character an event carries. No widget takes part: the event
// and the target are all the decision gets, so a row is complete in itself.
class tst_gridkeys : public QObject {
    Q_OBJECT
private slots:
    void actionOf_data();
    void actionOf();
    void typedChar();
};

void tst_gridkeys::actionOf_data()
{
    // The column types have to match both the values streamed into the rows and the types QFETCH
    // names in actionOf(). This is why the keys are wrapped in int() below.
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Action>("expected");

    const Target G = Target::Grid;
    const Target E = Target::Editor;
    // Held as plain ints so that ctrl | shift stays an int, as the modifiers column wants; the Qt
    // enumerators joined directly would give a flags object.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    const int keypad = Qt::KeypadModifier;
    const QString t;  // no text

    QTest::newRow("grid Up") << G << int(Qt::Key_Up) << none << t << Action::PreviousRow;
    QTest::newRow("grid Down") << G << int(Qt::Key_Down) << none << t << Action::NextRow;
    // Ctrl changes nothing for Down, while for Home and End it turns the action into FirstRow and
    // LastRow.
    QTest::newRow("grid Ctrl+Down") << G << int(Qt::Key_Down) << ctrl << t << Action::NextRow;
    QTest::newRow("grid Page Up") << G << int(Qt::Key_PageUp) << none << t << Action::PreviousPage;
    QTest::newRow("grid Page Down") << G << int(Qt::Key_PageDown) << none << t << Action::NextPage;
    QTest::newRow("grid Home") << G << int(Qt::Key_Home) << none << t << Action::Home;
    QTest::newRow("grid End") << G << int(Qt::Key_End) << none << t << Action::End;
    QTest::newRow("grid Ctrl+Home") << G << int(Qt::Key_Home) << ctrl << t << Action::FirstRow;
    QTest::newRow("grid Ctrl+End") << G << int(Qt::Key_End) << ctrl << t << Action::LastRow;
    // Keypad keys arrive with KeypadModifier set. A plain comparison of the modifiers with none or
    // ctrl would miss this row and the next one.
    QTest::newRow("grid keypad End") << G << int(Qt::Key_End) << keypad << t << Action::End;
    QTest::newRow("grid keypad Ctrl+End") << G << int(Qt::Key_End) << (ctrl | keypad) << t << Action::LastRow;
    QTest::newRow("grid Left") << G << int(Qt::Key_Left) << none << t << Action::PreviousColumn;
    QTest::newRow("grid Right") << G << int(Qt::Key_Right) << none << t << Action::NextColumn;
    QTest::newRow("grid Shift+Right") << G << int(Qt::Key_Right) << shift << t << Action::NextColumn;
    // Tab carries the text "\t", but must move to another cell and not count as a typed character.
    QTest::newRow("grid Tab") << G << int(Qt::Key_Tab) << none << "\t" << Action::NextCell;
    QTest::newRow("grid Shift+Tab") << G << int(Qt::Key_Tab) << shift << "\t" << Action::PreviousCell;
    // Going back a cell can arrive as Key_Tab with Shift or as Key_Backtab, so both forms have to
    // give the same action, here and with Ctrl added.
    QTest::newRow("grid Backtab") << G << int(Qt::Key_Backtab) << shift << t << Action::PreviousCell;
    // Alt leaves Tab as it is, though the same modifier on a letter gives None further down.
    QTest::newRow("grid Alt+Tab") << G << int(Qt::Key_Tab) << alt << "\t" << Action::NextCell;
    QTest::newRow("grid Ctrl+Tab") << G << int(Qt::Key_Tab) << ctrl << t << Action::NextControl;
    QTest::newRow("grid Ctrl+Shift+Tab") << G << int(Qt::Key_Tab) << (ctrl | shift) << t << Action::PreviousControl;
    QTest::newRow("grid Ctrl+Backtab") << G << int(Qt::Key_Backtab) << (ctrl | shift) << t << Action::PreviousControl;
    QTest::newRow("grid Return") << G << int(Qt::Key_Return) << none << "\r" << Action::OpenEditor;
    QTest::newRow("grid Enter") << G << int(Qt::Key_Enter) << keypad << "\r" << Action::OpenEditor;
    QTest::newRow("grid F2") << G << int(Qt::Key_F2) << none << t << Action::OpenEditor;
    // None and Nothing are two separate results, and the comparison tells them apart: in the grid
    // Esc, F5 and Alt with a letter give None, while Insert and Delete give Nothing.
    QTest::newRow("grid Esc") << G << int(Qt::Key_Escape) << none << "\x1b" << Action::None;
    QTest::newRow("grid Insert") << G << int(Qt::Key_Insert) << none << t << Action::Nothing;
    // The text "\x7f" is a control character, so having some text is not enough for TypeChar.
    QTest::newRow("grid Delete") << G << int(Qt::Key_Delete) << none << "\x7f" << Action::Nothing;
    QTest::newRow("grid Ctrl+Delete") << G << int(Qt::Key_Delete) << ctrl << t << Action::Nothing;
    QTest::newRow("grid letter") << G << int(Qt::Key_Q) << none << "q" << Action::TypeChar;
    QTest::newRow("grid capital") << G << int(Qt::Key_Q) << shift << "Q" << Action::TypeChar;
    QTest::newRow("grid space") << G << int(Qt::Key_Space) << none << " " << Action::TypeChar;
    QTest::newRow("grid keypad digit") << G << int(Qt::Key_7) << keypad << "7" << Action::TypeChar;
    // Ctrl+C on the grid used to do nothing.
    QTest::newRow("grid Ctrl+C") << G << int(Qt::Key_C) << ctrl << "\x03" << Action::CopyCell;
    // Ctrl+Insert copies a cell as Ctrl+C does, but the pair parts once Shift is added: C then
    // gives CopyResult and Insert gives Nothing.
    QTest::newRow("grid Ctrl+Insert") << G << int(Qt::Key_Insert) << ctrl << t << Action::CopyCell;
    QTest::newRow("grid Ctrl+Shift+C") << G << int(Qt::Key_C) << (ctrl | shift) << "\x03" << Action::CopyResult;
    QTest::newRow("grid Shift+Insert") << G << int(Qt::Key_Insert) << shift << t << Action::Nothing;
    QTest::newRow("grid Ctrl+Shift+Insert") << G << int(Qt::Key_Insert) << (ctrl | shift) << t << Action::Nothing;
    // The text here is a printable "x", yet the result is None: the modifiers count as well as the
    // text.
    QTest::newRow("grid Alt+letter") << G << int(Qt::Key_X) << alt << "x" << Action::None;
    QTest::newRow("grid F5") << G << int(Qt::Key_F5) << none << t << Action::None;

    QTest::newRow("editor Up") << E << int(Qt::Key_Up) << none << t << Action::PreviousRow;
    QTest::newRow("editor Page Down") << E << int(Qt::Key_PageDown) << none << t << Action::NextPage;
    // Home, End, Left and Right without Ctrl give None in the editor, where the grid moves by
    // them. With Ctrl, Home and End give the same row actions for both targets.
    QTest::newRow("editor Home") << E << int(Qt::Key_Home) << none << t << Action::None;
    QTest::newRow("editor Shift+End") << E << int(Qt::Key_End) << shift << t << Action::None;
    QTest::newRow("editor Ctrl+Home") << E << int(Qt::Key_Home) << ctrl << t << Action::FirstRow;
    QTest::newRow("editor Ctrl+End") << E << int(Qt::Key_End) << ctrl << t << Action::LastRow;
    QTest::newRow("editor Left") << E << int(Qt::Key_Left) << none << t << Action::None;
    QTest::newRow("editor Shift+Right") << E << int(Qt::Key_Right) << shift << t << Action::None;
    QTest::newRow("editor Tab") << E << int(Qt::Key_Tab) << none << "\t" << Action::NextCell;
    QTest::newRow("editor Backtab") << E << int(Qt::Key_Backtab) << shift << t << Action::PreviousCell;
    // The grid answers the same press with NextControl, so the target has to be looked at for
    // Ctrl+Tab but not for plain Tab.
    QTest::newRow("editor Ctrl+Tab") << E << int(Qt::Key_Tab) << ctrl << t << Action::None;
    QTest::newRow("editor Esc") << E << int(Qt::Key_Escape) << none << "\x1b" << Action::CloseEditor;
    // Return opens the editor from the grid and closes it from within, so one key toggles between
    // the two.
    QTest::newRow("editor Return") << E << int(Qt::Key_Return) << none << "\r" << Action::CloseEditor;
    QTest::newRow("editor Enter") << E << int(Qt::Key_Enter) << keypad << "\r" << Action::CloseEditor;
    QTest::newRow("editor F2") << E << int(Qt::Key_F2) << none << t << Action::None;
    QTest::newRow("editor Insert") << E << int(Qt::Key_Insert) << shift << t << Action::None;
    QTest::newRow("editor Delete") << E << int(Qt::Key_Delete) << none << "\x7f" << Action::None;
    QTest::newRow("editor Backspace") << E << int(Qt::Key_Backspace) << none << "\b" << Action::None;
    QTest::newRow("editor letter") << E << int(Qt::Key_Z) << none << "z" << Action::TypeChar;
    // The copying keys give None here, unlike in the grid, where they copy a cell or the result.
    QTest::newRow("editor Ctrl+C") << E << int(Qt::Key_C) << ctrl << "\x03" << Action::None;
    QTest::newRow("editor Ctrl+Insert") << E << int(Qt::Key_Insert) << ctrl << t << Action::None;
    QTest::newRow("editor Ctrl+Shift+C") << E << int(Qt::Key_C) << (ctrl | shift) << "\x03" << Action::None;
    QTest::newRow("editor Ctrl+V") << E << int(Qt::Key_V) << ctrl << "\x16" << Action::None;
}

void tst_gridkeys::actionOf()
{
    QFETCH(Target, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(Action, expected);

    // The event is never sent, only passed to the function, so the test needs neither a window nor
    // the focus.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(gridkeys::actionOf(event, target), expected);
}

void tst_gridkeys::typedChar()
{
    QCOMPARE(gridkeys::typedChar(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"))), u'a');
    // A control character and, in the next line, an event without text both give the null QChar,
    // so callers have one value to test for.
    QCOMPARE(gridkeys::typedChar(QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"))), QChar());
    QCOMPARE(gridkeys::typedChar(QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier)), QChar());
}

// The generated main() runs the private slots as tests, except those ending in _data, which supply
// the rows for the slot of the same name.
QTEST_MAIN(tst_gridkeys)
#include "tst_gridkeys.moc"
