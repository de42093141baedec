// What assistive technology reads of the editor, the grid and its in-place
// editor through Qt's accessibility interfaces: the text, the caret and the
// selection, the grid's cells, titles and current cell, and the notices of
// changes. They used to be bare widgets with no text; a reader asking for one
// line of a large text must not make the whole of it.
#include "tests/platform/grid/listdataset.h"

#include "platform/textview/accessibility.h"
#include "platform/grid/datasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/grid/gridcelleditor.h"
#include "platform/memo/memo.h"
#include "tests/processmemory.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>
#include <utility>

namespace {

QAccessibleTextInterface* textOf(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->textInterface() : nullptr;
}

// A unit of text around an offset, as "start-end:text".
QString unit(QAccessibleTextInterface* text, int offset, QAccessible::TextBoundaryType type, int which = 0)
{
    // Starts at -2 because Qt answers -1 for "no such unit"; a call that leaves its outputs
    // untouched thus shows up as -2 instead of passing for that answer.
    int start = -2;
    int end = -2;
    const QString shown = which < 0   ? text->textBeforeOffset(offset, type, &start, &end)
                          : which > 0 ? text->textAfterOffset(offset, type, &start, &end)
                                      : text->textAtOffset(offset, type, &start, &end);
    // The text goes in last, so a percent sign and digit inside it cannot be taken for a
    // placeholder.
    return QStringLiteral("%1-%2:%3").arg(start).arg(end).arg(shown);
}

// The caret is given beside the range because the range runs from low to high and does not tell
// which end the caret is at.
QString selectionOf(QAccessibleTextInterface* text)
{
    if (text->selectionCount() == 0)
        return QStringLiteral("none, caret %1").arg(text->cursorPosition());
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    return QStringLiteral("%1-%2, caret %3").arg(start).arg(end).arg(text->cursorPosition());
}

}  // namespace

class tst_accessibility : public QObject {
    Q_OBJECT

    struct GridWindow {
        // The grid is a child of this window and is deleted with it. Members go in reverse order
        // of declaration: the source first, then the data, and the window with its grid last.
        QWidget window;
        TDBGrid* grid;
        ListDataSet data{nullptr};
        TDataSource source{nullptr};

        GridWindow()
        {
            grid = new TDBGrid(&window);
            grid->setGeometry(8, 8, 372, 161);
            window.resize(400, 220);
            source.SetDataSet(&data);
            grid->SetDataSource(&source);
            for (const char* name : {"ID", "NAME", "CITY"})
                data.AddField(QString::fromLatin1(name));
            // Forty rows are more than the grid's height shows, so the grid has to scroll. A
            // cell's text is its field name and record number, such as "NAME-2", which lets the
            // tests tell which record a cell came from.
            data.AddRows(40);
            data.Open();
        }
    };

private slots:
    void memoTextCaretAndSelection()
    {
        TMemo memo(nullptr);
        memo.resize(300, 200);
        // The offsets used below follow from this text with a break counted as one: the first line
        // is 0 to 17 with its break at 17, the second starts at 18 and breaks at 30, the empty
        // third is the break at 31, and the last runs from 32 to 44. Counting CR and LF apart
        // would give 47.
        memo.SetText(QStringLiteral("SELECT name, city\r\nFROM клиенты\r\n\r\nWHERE id = 1"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&memo);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().multiLine);
        QVERIFY(iface->state().editable);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);

        // Line breaks are one character, as the caret counts them.
        QCOMPARE(text->characterCount(), 44);
        QCOMPARE(text->text(0, 44), QStringLiteral("SELECT name, city\nFROM клиенты\n\nWHERE id = 1"));
        QCOMPARE(text->text(23, 30), QStringLiteral("клиенты"));
        QCOMPARE(iface->text(QAccessible::Value), text->text(0, 44));

        QCOMPARE(selectionOf(text), QStringLiteral("none, caret 0"));
        // Selects backwards, from 13 to 7: the range is still reported as 7-13, with the caret at
        // its lower end.
        memo.Select(13, 7);
        QCOMPARE(selectionOf(text), QStringLiteral("7-13, caret 7"));
        // The first argument is the index of the selection, not an offset. The caret ends up at
        // the second offset, 22.
        text->setSelection(0, 18, 22);
        QCOMPARE(memo.SelText(), QStringLiteral("FROM"));
        QCOMPARE(memo.CaretPos(), 22);
        // Placing the caret drops the selection, as the zero length below shows.
        text->setCursorPosition(40);
        QCOMPARE(memo.CaretPos(), 40);
        QCOMPARE(memo.SelLength(), 0);
        QCOMPARE(selectionOf(text), QStringLiteral("none, caret 40"));
        text->addSelection(0, 6);
        QCOMPARE(memo.SelText(), QStringLiteral("SELECT"));
        text->removeSelection(0);
        QCOMPARE(memo.SelLength(), 0);

        // Lines, words and characters around a place.
        QCOMPARE(unit(text, 25, QAccessible::LineBoundary), QStringLiteral("18-31:FROM клиенты\n"));
        QCOMPARE(unit(text, 25, QAccessible::LineBoundary, -1), QStringLiteral("0-18:SELECT name, city\n"));
        QCOMPARE(unit(text, 25, QAccessible::LineBoundary, 1), QStringLiteral("31-32:\n"));
        QCOMPARE(unit(text, 40, QAccessible::LineBoundary), QStringLiteral("32-44:WHERE id = 1"));
        // No line follows the last one, and the answer is -1 for both ends with an empty text.
        QCOMPARE(unit(text, 40, QAccessible::LineBoundary, 1), QStringLiteral("-1--1:"));
        QCOMPARE(unit(text, 25, QAccessible::WordBoundary), QStringLiteral("23-30:клиенты"));
        QCOMPARE(unit(text, 8, QAccessible::WordBoundary), QStringLiteral("7-11:name"));
        QCOMPARE(unit(text, 8, QAccessible::CharBoundary), QStringLiteral("8-9:a"));
        // Offset 45 lies past the end of a text of 44 characters.
        QCOMPARE(unit(text, 45, QAccessible::CharBoundary), QStringLiteral("-1--1:"));

        // Where characters stand, and back.
        const QRect f = text->characterRect(18);
        // Offsets 18 and 19 are the first two letters of the second line: same top, the second
        // further right, and both below offset 0.
        const QRect r = text->characterRect(19);
        QVERIFY(!f.isEmpty());
        QCOMPARE(r.top(), f.top());
        QVERIFY(r.left() > f.left());
        QVERIFY(text->characterRect(0).bottom() < f.top());
        // The centre is used because a point on the edge could as well belong to a neighbour.
        QCOMPARE(text->offsetAtPoint(r.center()), 19);
    }

    // A reader asking about one line of 100 MB reads that line only.
    void memoReadsOnlyWhatIsAsked()
    {
        TMemo memo(nullptr);
        memo.resize(300, 200);
        const QByteArray line = QByteArray("SELECT * FROM t WHERE a = 1 -- ").append(QByteArray(68, 'x')).append('\n');
        const int lines = 1000 * 1000;
        memo.SetContent(MemoText(line.repeated(lines), 0));
        memo.Select(0, 50 * 1000 * 1000 + 5);

        // Taken after the text is in place, so its 100 MB do not count and the growth below is due
        // to the queries.
        const qint64 base = processmemory::resetPeak();
        QAccessibleTextInterface* text = textOf(&memo);
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 100 * 1000 * 1000);
        QCOMPARE(selectionOf(text), QStringLiteral("0-50000005, caret 50000005"));
        QCOMPARE(unit(text, 50 * 1000 * 1000 + 5, QAccessible::LineBoundary),
                 QStringLiteral("50000000-50000100:") + QString::fromLatin1(line));
        QCOMPARE(unit(text, 50 * 1000 * 1000 + 5, QAccessible::WordBoundary), QStringLiteral("50000000-50000006:SELECT"));
        QCOMPARE(text->text(100 * 1000 * 1000 - 3, 100 * 1000 * 1000), QStringLiteral("xx\n"));
        QVERIFY(!text->characterRect(50 * 1000 * 1000 + 5).isEmpty());
        const qint64 growth = processmemory::peakGrowth(base);
        // One copy of the text would take 100 MB, or 200 MB as a QString, far over the 16 MB
        // allowed. Where the memory bounds do not hold, the answers above are still checked.
        QVERIFY2(!processmemory::kBoundsHold || growth < 16 * 1024 * 1024, qPrintable(QString::number(growth >> 20) + " MB"));
    }

    void gridCellsTitlesAndCurrentCell()
    {
        GridWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.grid->setFocus();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.grid);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Table);
        QAccessibleTableInterface* table = iface->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 3);
        // The table's rows are those in the grid's window, not the 40 records of the data set; a
        // row index is a place in the window.
        QCOMPARE(table->rowCount(), w.grid->VisibleRowCount());
        QCOMPARE(table->columnDescription(1), QStringLiteral("NAME"));
        QCOMPARE(table->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("NAME-2"));
        QCOMPARE(table->cellAt(2, 1)->role(), QAccessible::Cell);
        QVERIFY(!table->cellAt(2, 1)->rect().isEmpty());
        // Valid rows end at rowCount() - 1; one further gives null.
        QCOMPARE(table->cellAt(table->rowCount(), 0), nullptr);

        // Describes the focused cell as row, column, text and title, or "none" when there is no
        // focus child or it is not a cell.
        const auto current = [&] {
            QAccessibleInterface* focus = iface->focusChild();
            QAccessibleTableCellInterface* cell = focus ? focus->tableCellInterface() : nullptr;
            if (!cell)
                return QStringLiteral("none");
            return QStringLiteral("%1,%2 %3 under %4")
                .arg(cell->rowIndex())
                .arg(cell->columnIndex())
                .arg(focus->text(QAccessible::Name), cell->columnHeaderCells().value(0)->text(QAccessible::Name));
        };
        QCOMPARE(current(), QStringLiteral("0,0 ID-0 under ID"));
        QTest::keyClick(w.grid, Qt::Key_Down);
        QTest::keyClick(w.grid, Qt::Key_Right);
        QTest::keyClick(w.grid, Qt::Key_Right);
        QCOMPARE(current(), QStringLiteral("1,2 CITY-1 under CITY"));
        QVERIFY(iface->focusChild()->state().focused);
        QCOMPARE(table->selectedCellCount(), 1);
        // Compared as pointers: asking for the same cell by different ways must give the same
        // interface object.
        QCOMPARE(table->selectedCells().value(0), iface->focusChild());
        // Children are numbered with the 3 titles first and then the cells row by row, so row 1,
        // column 2 is 3 + 1 * 3 + 2 = 8. child() must be the inverse.
        QCOMPARE(iface->indexOfChild(iface->focusChild()), 3 + 1 * 3 + 2);
        QCOMPARE(iface->child(3 + 1 * 3 + 2), iface->focusChild());

        // Past the window the rows are those the window holds now.
        QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
        // Ctrl+End goes to record 39, which now stands in the window's last row. The row index is
        // therefore last, while the cell's text names the record.
        const int last = table->rowCount() - 1;
        QCOMPARE(current(), QStringLiteral("%1,2 CITY-39 under CITY").arg(last));
        QCOMPARE(table->cellAt(last, 0)->text(QAccessible::Name), QStringLiteral("ID-39"));

        // The in-place editor is the focus child while it is open.
        QTest::keyClick(w.grid, Qt::Key_F2);
        QVERIFY(w.grid->EditorMode());
        QAccessibleInterface* editor = iface->focusChild();
        QVERIFY(editor);
        QCOMPARE(editor->object(), w.grid->InplaceEditor());
        // The open editor comes after the titles and cells, so their numbers do not shift when it
        // appears.
        QCOMPARE(iface->indexOfChild(editor), iface->childCount() - 1);
        QVERIFY(editor->state().readOnly);
        QAccessibleTextInterface* text = editor->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("CITY-39"));
        // F2 selects the whole value, as a standard edit control's Enter does.
        QCOMPARE(selectionOf(text), QStringLiteral("0-7, caret 7"));
        // Selecting through the interface must reach the widget itself, not just the state the
        // interface reports.
        text->setSelection(0, 0, 4);
        QCOMPARE(w.grid->InplaceEditor()->selectedText(), QStringLiteral("CITY"));
        QCOMPARE(selectionOf(text), QStringLiteral("0-4, caret 4"));
        QVERIFY(!text->characterRect(2).isEmpty());
    }

    void closedGridHasNoRows()
    {
        // No data source is set, so there are no rows and no current cell; the table interface
        // must exist all the same.
        TDBGrid grid(nullptr);
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&grid)->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(QAccessible::queryAccessibleInterface(&grid)->focusChild(), nullptr);
    }

    // While a reader listens, the editors and the grid tell it of every
    // change: the text changed, the caret and the selection moved, the
    // current cell moved.
    void changesAreTold()
    {
        // The interceptor below writes to this list by reference; take() empties it.
        QStringList told;
        GridWindow w;
        TMemo* memo = new TMemo(&w.window);
        memo->setGeometry(8, 175, 300, 40);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The in-place editor is asked for again at each event, since it is not open when the test
        // starts.
        const auto who = [&](QObject* object) {
            return object == memo                        ? QStringLiteral("memo")
                   : object == w.grid->InplaceEditor()   ? QStringLiteral("editor")
                   : object == w.grid                    ? QStringLiteral("grid")
                                                         : QStringLiteral("other");
        };
        // Each event type fixes the class of the event, which is what makes the static casts
        // valid. The wording keeps the order of events, and the checks below depend on that order.
        SetAccessibilityInterceptor([&](QAccessibleEvent* event) {
            switch (event->type()) {
            case QAccessible::TextInserted: {
                const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
                told << QStringLiteral("%1 inserted %2 '%3'").arg(who(e->object())).arg(e->changePosition()).arg(e->textInserted());
                break;
            }
            case QAccessible::TextRemoved: {
                const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
                told << QStringLiteral("%1 removed %2 '%3'").arg(who(e->object())).arg(e->changePosition()).arg(e->textRemoved());
                break;
            }
            case QAccessible::TextUpdated: {
                const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
                // Both texts go in with one arg() call, so a placeholder look-alike in the removed
                // text is not filled with the inserted one.
                told << QStringLiteral("%1 replaced %2 '%3' by '%4'")
                            .arg(who(e->object()))
                            .arg(e->changePosition())
                            .arg(e->textRemoved(), e->textInserted());
                break;
            }
            case QAccessible::TextCaretMoved:
                told << QStringLiteral("%1 caret %2")
                            .arg(who(event->object()))
                            .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
                break;
            case QAccessible::TextSelectionChanged: {
                const auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
                told << QStringLiteral("%1 selection %2-%3").arg(who(e->object())).arg(e->selectionStart()).arg(e->selectionEnd());
                break;
            }
            case QAccessible::Focus:
            case QAccessible::Selection: {
                // Focus events for objects that are not cells are passed over, which is why
                // focusing the memo adds nothing to the list.
                QAccessibleTableCellInterface* cell = event->accessibleInterface()->tableCellInterface();
                if (cell)
                    told << QStringLiteral("cell %1 %2,%3")
                                .arg(event->type() == QAccessible::Focus ? "focus" : "current")
                                .arg(cell->rowIndex())
                                .arg(cell->columnIndex());
                break;
            }
            case QAccessible::TableModelChanged:
                told << QStringLiteral("%1 table reset").arg(who(event->object()));
                break;
            default:
                break;
            }
        });
        // Hands over what was told since the last call and leaves the list empty, so every check
        // sees the events of its own step.
        const auto take = [&] { return std::exchange(told, {}).join(QStringLiteral(" | ")); };

        memo->setFocus();
        memo->SetText(QStringLiteral("ab"));
        // The caret is at 0 before and after, so no caret notice comes with the text.
        QCOMPARE(take(), QStringLiteral("memo inserted 0 'ab'"));
        QTest::keyClick(memo, Qt::Key_End);
        QTest::keyClick(memo, Qt::Key_X);
        QCOMPARE(take(), QStringLiteral("memo caret 2 | memo inserted 2 'x' | memo caret 3"));
        QTest::keyClick(memo, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(take(), QStringLiteral("memo selection 0-3 | memo caret 0"));
        QTest::keyClick(memo, Qt::Key_Delete);
        // Shift+Home had already put the caret at 0; deleting collapses the selection but does not
        // move the caret, so none is told.
        QCOMPARE(take(), QStringLiteral("memo removed 0 'abx' | memo selection 0-0"));
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        // Undo brings back the selection along with the text.
        QCOMPARE(take(), QStringLiteral("memo inserted 0 'abx' | memo selection 0-3"));
        memo->SetSelText(QStringLiteral("yz"));
        // Typing over a selection is told as one replacement, not as a removal and an insertion.
        // The selection then collapses behind the new text, at 2.
        QCOMPARE(take(), QStringLiteral("memo replaced 0 'abx' by 'yz' | memo selection 2-2 | memo caret 2"));

        w.grid->setFocus();
        QTest::keyClick(w.grid, Qt::Key_Down);
        // The current cell is told before the focus.
        QCOMPARE(take(), QStringLiteral("cell current 1,0 | cell focus 1,0"));
        QTest::keyClick(w.grid, Qt::Key_Right);
        QCOMPARE(take(), QStringLiteral("cell current 1,1 | cell focus 1,1"));
        QTest::keyClick(w.grid, Qt::Key_F2);
        QVERIFY(w.grid->EditorMode());
        // Opening the editor fills it with the cell's value and selects all 6 characters, leaving
        // the caret at the end.
        QCOMPARE(take(), QStringLiteral("editor inserted 0 'NAME-1' | editor caret 6 | editor selection 0-6"));
        QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_Home);
        QCOMPARE(take(), QStringLiteral("editor selection 0-0 | editor caret 0"));
        w.data.Open();
        // Looks for the reset among whatever else reopening the data set brings, so the other
        // notices are left open here.
        QCOMPARE(take().contains(QStringLiteral("grid table reset")), true);
        // The interceptor refers to locals of this function and must be gone before they are;
        // events sent while the window is destroyed would otherwise reach them.
        SetAccessibilityInterceptor({});
    }
};

// Creates the application object that the widgets in these tests need.
QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
