// The grid over an in-memory dataset: closed look, empty result, widths,
// moving with keys, mouse, wheel and scroll bar, Tab, the read-only in-place
// editor, the user's widths and moves, the row window following the height,
// drawing of the row mark and the highlight, and a failing move.
#include "gridtext.h"
#include "listdataset.h"

#include "platform/application/application.h"
#include "platform/grid/datasource.h"
#include "platform/grid/gridcelleditor.h"
#include "platform/grid/gridtitlebar.h"
#include "platform/dialogs/messagebox.h"

#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <limits>

namespace {

// A window holding the grid and one other control to take the focus.
struct GridWindow {
    // Parent of both controls, so the raw pointers below need no delete. Declared first and so
    // destroyed last: the source and the dataset go before the grid does.
    QWidget window;
    QLineEdit* other;
    TDBGrid* grid;
    // Declared before the source, so the source is destroyed first and does not outlive the
    // dataset it was given.
    ListDataSet data{nullptr};
    TDataSource source{nullptr};

    // At the default height the grid ends at y = 169, clear of the other control at 180. A taller
    // grid makes the window taller by the same amount, while a lower one leaves it at 220.
    explicit GridWindow(int height = 161)
    {
        other = new QLineEdit(&window);
        other->setGeometry(8, 180, 100, 20);
        grid = new TDBGrid(&window);
        grid->setGeometry(8, 8, 372, height);
        window.resize(400, 220 + qMax(0, height - 161));
        // Connected while still closed; a test then opens the dataset and the grid learns of it by
        // signal.
        source.SetDataSet(&data);
        grid->SetDataSource(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Only an active window gives its controls the keyboard focus, so setFocus() waits for
        // this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }

    // Three fields, the first numeric, and rows enough for several windows.
    void openRows(int rows, int fields = 3)
    {
        // One name per field, so fields may be at most 4.
        const char* names[] = {"ID", "NAME", "CITY", "NOTE"};
        for (int f = 0; f < fields; ++f)
            data.AddField(QString::fromLatin1(names[f]))->numeric = f == 0;
        // The order matters: AddRows() writes one text for each field present, so with three
        // fields the first row is "ID-0", "NAME-0", "CITY-0". Opening comes last, so the grid sees
        // fields and rows together.
        data.AddRows(rows);
        data.Open();
    }

    // Sends the key to the grid itself, whatever has the focus. Once the in-place editor is open,
    // tests send keys to InplaceEditor() instead.
    void key(int key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(grid, Qt::Key(key), mods); }
    int V() const { return grid->VisibleRowCount(); }
};

// The black pixels drawn in each line's indicator cell.
QList<int> rowMarkPixels(TDBGrid* grid)
{
    // The cell rectangles are in viewport coordinates, so the viewport is grabbed rather than the
    // whole grid with its frame and titles.
    const QImage image = grid->viewport()->grab().toImage();
    QList<int> counts;
    for (const GridCell& cell : grid->Cells()) {
        if (cell.part != GridCell::Part::Indicator)
            continue;
        int black = 0;
        for (int y = cell.rect.top(); y <= cell.rect.bottom(); ++y)
            for (int x = cell.rect.left(); x <= cell.rect.right(); ++x)
                black += image.pixel(x, y) == qRgb(0, 0, 0);
        counts << black;
    }
    return counts;
}

// The counts rowMarkPixels() should give when one line is marked: markOnLine(2, 5) is 0, 0, 25, 0,
// 0. Lines count from 0, and line must be less than lines.
QList<int> markOnLine(int line, int lines)
{
    QList<int> counts(lines, 0);
    counts[line] = 25;  // the triangle: rows of 1, 2, 3, 4, 5, 4, 3, 2, 1 pixels
    return counts;
}

// Presses, moves in four steps and releases. A drag of 40 pixels passes 10, 20, 30 and 40, so the
// target sees movement and not one jump.
void drag(QWidget* target, QPoint from, QPoint to)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        // A move reports no changed button but does report the held one; without the left button
        // in that state it would be a plain hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

}  // namespace

// Each test builds its own window and dataset, so rows, widths and the current cell do not carry
// over from one to the next. What they share is the application object and the clipboard.
class tst_dbgrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closedLook();
    void closedDataSetLooksClosed();
    void ctrlTabLeavesGrid();
    void emptyResult();
    void widths_data();
    void widths();
    void hugeWidthStaysUsable();
    void numbersTooWideShowTheirStart_data();
    void numbersTooWideShowTheirStart();
    void longTextIsCutToTheCell();
    void navigation_data();
    void navigation();
    void tabWraps_data();
    void tabWraps();
    void clicks();
    void wheelAndScrollBar();
    void rowMarkAndHighlight();
    void editorRefusesChanges();
    void characterOpensEditorAndBeeps();
    void userArrangementLastsUntilClose();
    void windowFollowsResize();
    void failedMoveReachesExceptionBox();

private:
    // Made once in initTestCase() and kept until the test object goes, so it is there for every
    // test.
    std::unique_ptr<TApplication> m_app;
};

void tst_dbgrid::initTestCase()
{
    m_app = std::make_unique<TApplication>("tst_dbgrid");
    m_app->SetTitle(QStringLiteral("Velmora 1.0"));
}

void tst_dbgrid::closedLook()
{
    // Built by hand and not with GridWindow, because this grid is to have no data source at all.
    QWidget window;
    TDBGrid grid(&window);
    grid.setGeometry(8, 8, 372, 161);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grid.setFocus();

    // One title line and one data line, each with a single empty column, and a space where the row
    // mark would be.
    const QString closed = QStringLiteral(" |\n |");
    QCOMPARE(GridText(grid), closed);
    QCOMPARE(grid.ColumnCount(), 1);
    QCOMPARE(grid.ColumnWidth(0), 64);
    QCOMPARE(grid.ColumnField(0), nullptr);
    QVERIFY(!grid.IsOpen());
    QCOMPARE(rowMarkPixels(&grid), QList<int>{0});
    // Keys that move, open the editor or type a character in an open grid; here each must leave
    // the picture as it was.
    for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Right, Qt::Key_Tab, Qt::Key_Return, Qt::Key_F2,
                    Qt::Key_A}) {
        QTest::keyClick(&grid, Qt::Key(key));
        QCOMPARE(GridText(grid), closed);
        QVERIFY(!grid.EditorMode());
    }
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(GridText(grid), closed);
}

void tst_dbgrid::ctrlTabLeavesGrid()
{
    GridWindow w;
    w.openRows(5);
    // Plain Tab stays inside the grid and goes from column 0 to column 1.
    w.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.grid);
    w.key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.other);
    // Still the column that plain Tab reached: Ctrl+Tab gave up the focus without also moving.
    QCOMPARE(w.grid->Col(), 1);
}

void tst_dbgrid::closedDataSetLooksClosed()
{
    GridWindow w;
    w.openRows(20);
    QVERIFY(w.grid->IsOpen());
    // The fields are still in the dataset, but a closed one reports none, and the grid must fall
    // back to its single empty column.
    w.data.Close();
    QCOMPARE(GridText(*w.grid), QStringLiteral(" |\n |"));
    QCOMPARE(w.grid->ColumnWidth(0), 64);
    w.key(Qt::Key_Down);
    QCOMPARE(w.data.RecNo(), -1);
    QCOMPARE(QApplication::focusWidget(), w.grid);
}

void tst_dbgrid::emptyResult()
{
    GridWindow w;
    w.data.AddField(QStringLiteral("ID"));
    w.data.AddField(QStringLiteral("NOTE"))->nullText = QStringLiteral("(Memo)");
    w.data.Open();
    // An open result without rows still draws one marked line. The empty brackets are the
    // highlighted ID cell with no text, and the second field shows its null text.
    QCOMPARE(GridText(*w.grid), QStringLiteral(" |ID|NOTE\n>|[]|(Memo)"));
    QCOMPARE(rowMarkPixels(w.grid), markOnLine(0, 1));
    // With no rows the dataset holds the move at row 0, so Down changes nothing and only Right
    // shows in the next picture.
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Right);
    QCOMPARE(GridText(*w.grid), QStringLiteral(" |ID|NOTE\n>||[(Memo)]"));
    w.other->setFocus();
    // Losing the focus takes away the highlight, hence no brackets, but the row mark stays.
    QCOMPARE(GridText(*w.grid), QStringLiteral(" |ID|NOTE\n>||(Memo)"));
}

// Known figures in the tests' font (DejaVu Sans, 9 points at 96 dots per inch,
// where a digit is 8 pixels wide): a column is as wide as its title or as
// DisplayWidth digits, whichever is wider, and 4 pixels more.
void tst_dbgrid::widths_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("displayWidth");
    QTest::addColumn<int>("pixels");

    // Ten digits of 8 pixels and 4 more make 84.
    QTest::newRow("digits") << "ID" << 10 << 84;
    // Two digits would need only 20 pixels, so the title decides.
    QTest::newRow("title wider than values") << "A_RATHER_LONG_COLUMN_TITLE" << 2 << 202;
    QTest::newRow("one digit") << "B" << 1 << 12;
    // VARCHAR(400000000): the width in pixels overflowed an int and came out
    // as 11 pixels.
    QTest::newRow("huge declared length") << "V" << 400'000'000 << int(TDBGrid::kMaxColumnWidth);
    // Multiplying this by the digit width cannot fit an int either, so the limit has to apply
    // before or without such a product.
    QTest::newRow("largest int") << "V" << std::numeric_limits<int>::max() << int(TDBGrid::kMaxColumnWidth);
}

void tst_dbgrid::widths()
{
    QFETCH(QString, title);
    QFETCH(int, displayWidth);
    QFETCH(int, pixels);

    GridWindow w;
    w.data.AddField(title, displayWidth);
    w.data.Open();
    // The pixel figures hold for this font only. Checking it first makes a missing font show as
    // such and not as a wrong width.
    QCOMPARE(QFontInfo(w.grid->font()).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(w.grid->ColumnWidth(0), pixels);
}

void tst_dbgrid::hugeWidthStaysUsable()
{
    GridWindow w;
    w.data.AddField(QStringLiteral("V"), 400'000'000);
    w.data.AddField(QStringLiteral("N"));
    w.data.AddRows(3);
    w.data.Open();
    QCOMPARE(w.grid->ColumnWidth(0), TDBGrid::kMaxColumnWidth);
    const QScrollBar* bar = w.grid->horizontalScrollBar();
    // The range has to reach past the huge first column, yet by no more than the width of the
    // second, which the next line checks.
    QVERIFY(bar->maximum() > TDBGrid::kMaxColumnWidth - w.grid->viewport()->width());
    QVERIFY(bar->maximum() <= TDBGrid::kMaxColumnWidth + w.grid->ColumnWidth(1));
    w.key(Qt::Key_Right);
    QCOMPARE(w.grid->Col(), 1);
    // An empty rectangle would mean out of view, so moving to the column must also have scrolled
    // to it.
    QVERIFY(!w.grid->CellRect(1, 0).isEmpty());
    // GridText() lists only cells in view. Rows count from 0, so the last of the three ends in
    // "N-2".
    QVERIFY(GridText(*w.grid).endsWith(QStringLiteral("|N-2")));
    // Makes the grid paint itself with the huge column partly scrolled away.
    QVERIFY(!w.grid->viewport()->grab().isNull());
}

// A numeric (right-aligned) text wider than its cell shows its start and an
// ellipsis. It used to show its tail: -123456789012.5 read as 456789012.5.
void tst_dbgrid::numbersTooWideShowTheirStart_data()
{
    QTest::addColumn<QString>("value");
    // Decides only what IsValidChar() accepts and which alignment the test sets; the alignment is
    // what the drawing goes by.
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<bool>("cut");

    QTest::newRow("number that fits") << "-123.5" << true << false;
    QTest::newRow("negative too wide") << "-123456789012.5" << true << true;
    QTest::newRow("money too wide") << "($92,233,720,368,547,758.08)" << true << true;
    // Too wide as well, but left-aligned: DrawnText() gives it back whole, and it is not expected
    // to end in an ellipsis.
    QTest::newRow("text too wide") << "a rather long text value" << false << false;
}

void tst_dbgrid::numbersTooWideShowTheirStart()
{
    QFETCH(QString, value);
    QFETCH(bool, numeric);
    QFETCH(bool, cut);

    GridWindow w;
    // Six digits give a column of 6 * 8 + 4 = 52 pixels in the tests' font.
    ListField* field = w.data.AddField(QStringLiteral("N"), 6);
    field->numeric = numeric;
    field->Alignment = numeric ? Qt::AlignRight : Qt::AlignLeft;
    w.data.rows << QStringList{value};
    w.data.Open();
    // Cell 0 is the indicator of the first line, so the first data cell is number 1.
    const GridCell cell = w.grid->Cells().at(1);
    // The cell keeps the whole value; shortening happens only in DrawnText().
    QCOMPARE(cell.text, value);
    const QString drawn = w.grid->DrawnText(cell);
    if (!cut) {
        QCOMPARE(drawn, value);
        return;
    }
    // More than three characters means that at least three of the value are left before the
    // ellipsis.
    QVERIFY2(drawn.endsWith(u'\u2026') && drawn.size() > 3, qPrintable(drawn));
    // Without its ellipsis, what is drawn must be the beginning of the value, so neither the sign
    // nor the leading digits can be lost.
    QVERIFY2(value.startsWith(drawn.chopped(1)), qPrintable(drawn));
    QVERIFY(w.grid->fontMetrics().horizontalAdvance(drawn) <= w.grid->ColumnWidth(0));
}

// A long text gives the cell only what its width can show, so that drawing
// costs the same whatever the value's length.
void tst_dbgrid::longTextIsCutToTheCell()
{
    GridWindow w;
    w.data.AddField(QStringLiteral("NOTE"), 8);
    w.data.rows << QStringList{QStringLiteral("y").repeated(1'000'000)};
    w.data.Open();
    const GridCell cell = w.grid->Cells().at(1);
    // The bound follows the width of the cell and not the length of the value: a cell 68 pixels
    // wide may hold at most 2 * 68 + 16 = 152 of the million characters.
    QVERIFY2(cell.text.size() <= 2 * cell.rect.width() + 16, qPrintable(QString::number(cell.text.size())));
    // The opposite bound: what is left must still be wider than the cell, or blank space would
    // show where the value goes on.
    QVERIFY(cell.text.size() * w.grid->fontMetrics().horizontalAdvance(u'y') > cell.rect.width());
    // Only the cell's copy is shortened; the dataset still gives the full text.
    QCOMPARE(w.data.CellText(0, 0).size(), 1'000'000);
}

// Each row: a grid of 100 rows showing five, the current row on a line of the
// window and a current column, one key, and where the grid is then, with the
// marked line as drawn.
void tst_dbgrid::navigation_data()
{
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("row");
    // Where the current row stands in the window. The window then starts at row - line, so line
    // may not exceed row.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Read as row, column and line, all from 0, followed by the marked line in GridText() form.
    QTest::addColumn<QString>("expected");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("Down") << 3 << 0 << 0 << 0 << int(Qt::Key_Down) << none << "row 1 col 0 line 1 >|[ID-1]|NAME-1|CITY-1";
    QTest::newRow("Down on the window's last line shifts it")
        << 3 << 4 << 4 << 0 << int(Qt::Key_Down) << none << "row 5 col 0 line 4 >|[ID-5]|NAME-5|CITY-5";
    QTest::newRow("Down on the last row") << 3 << 99 << 4 << 1 << int(Qt::Key_Down) << none
                                          << "row 99 col 1 line 4 >|ID-99|[NAME-99]|CITY-99";
    QTest::newRow("Up") << 3 << 10 << 2 << 0 << int(Qt::Key_Up) << none << "row 9 col 0 line 1 >|[ID-9]|NAME-9|CITY-9";
    QTest::newRow("Up across the window's top") << 3 << 10 << 0 << 1 << int(Qt::Key_Up) << none
                                                << "row 9 col 1 line 0 >|ID-9|[NAME-9]|CITY-9";
    QTest::newRow("Up on the first row") << 3 << 0 << 0 << 0 << int(Qt::Key_Up) << none
                                         << "row 0 col 0 line 0 >|[ID-0]|NAME-0|CITY-0";
    // From row 10 to 15 with a window of 8 to 12: it shifts only as far as needed, to 11 to 15,
    // which puts the row on the last line.
    QTest::newRow("Page Down is five rows") << 3 << 10 << 2 << 0 << int(Qt::Key_PageDown) << none
                                            << "row 15 col 0 line 4 >|[ID-15]|NAME-15|CITY-15";
    QTest::newRow("Page Up is five rows") << 3 << 20 << 2 << 0 << int(Qt::Key_PageUp) << none
                                          << "row 15 col 0 line 0 >|[ID-15]|NAME-15|CITY-15";
    // 97 + 5 would be 102, so the move is held at 99, the last of the 100 rows.
    QTest::newRow("Page Down stops at the last row") << 3 << 97 << 2 << 0 << int(Qt::Key_PageDown) << none
                                                     << "row 99 col 0 line 4 >|[ID-99]|NAME-99|CITY-99";
    // 3 - 5 would be -2, so the move is held at row 0.
    QTest::newRow("Page Up stops at the first row") << 3 << 3 << 3 << 0 << int(Qt::Key_PageUp) << none
                                                    << "row 0 col 0 line 0 >|[ID-0]|NAME-0|CITY-0";
    QTest::newRow("Ctrl+End keeps the column") << 3 << 0 << 0 << 1 << int(Qt::Key_End) << ctrl
                                               << "row 99 col 1 line 4 >|ID-99|[NAME-99]|CITY-99";
    QTest::newRow("Ctrl+Home keeps the column") << 3 << 50 << 2 << 1 << int(Qt::Key_Home) << ctrl
                                                << "row 0 col 1 line 0 >|ID-0|[NAME-0]|CITY-0";
    QTest::newRow("End goes along the row") << 3 << 3 << 1 << 0 << int(Qt::Key_End) << none
                                            << "row 3 col 2 line 1 >|ID-3|NAME-3|[CITY-3]";
    QTest::newRow("Home goes along the row") << 3 << 3 << 1 << 2 << int(Qt::Key_Home) << none
                                             << "row 3 col 0 line 1 >|[ID-3]|NAME-3|CITY-3";
    QTest::newRow("Right") << 3 << 0 << 0 << 0 << int(Qt::Key_Right) << none << "row 0 col 1 line 0 >|ID-0|[NAME-0]|CITY-0";
    QTest::newRow("Right in the last column") << 3 << 0 << 0 << 2 << int(Qt::Key_Right) << none
                                              << "row 0 col 2 line 0 >|ID-0|NAME-0|[CITY-0]";
    QTest::newRow("Left") << 3 << 0 << 0 << 2 << int(Qt::Key_Left) << none << "row 0 col 1 line 0 >|ID-0|[NAME-0]|CITY-0";
    QTest::newRow("Left in the first column") << 3 << 0 << 0 << 0 << int(Qt::Key_Left) << none
                                              << "row 0 col 0 line 0 >|[ID-0]|NAME-0|CITY-0";
    // Tried on the last row, where a new row would most naturally be added. The number of rows is
    // checked as well.
    QTest::newRow("Insert adds nothing") << 3 << 99 << 4 << 1 << int(Qt::Key_Insert) << none
                                         << "row 99 col 1 line 4 >|ID-99|[NAME-99]|CITY-99";
    QTest::newRow("Delete deletes nothing") << 3 << 99 << 4 << 1 << int(Qt::Key_Delete) << none
                                            << "row 99 col 1 line 4 >|ID-99|[NAME-99]|CITY-99";
    QTest::newRow("Ctrl+Delete deletes nothing") << 3 << 99 << 4 << 1 << int(Qt::Key_Delete) << ctrl
                                                 << "row 99 col 1 line 4 >|ID-99|[NAME-99]|CITY-99";
    // Keys of the number pad arrive with an extra modifier, which must not make them different
    // keys.
    QTest::newRow("keypad Down") << 3 << 0 << 0 << 0 << int(Qt::Key_Down) << keypad
                                 << "row 1 col 0 line 1 >|[ID-1]|NAME-1|CITY-1";
    QTest::newRow("keypad Ctrl+End") << 3 << 0 << 0 << 1 << int(Qt::Key_End) << (ctrl | keypad)
                                     << "row 99 col 1 line 4 >|ID-99|[NAME-99]|CITY-99";
    // With a single column there is nowhere to go along the row, so End and Home act on the rows
    // instead.
    QTest::newRow("one column: End goes to the last row") << 1 << 0 << 0 << 0 << int(Qt::Key_End) << none
                                                          << "row 99 col 0 line 4 >|[ID-99]";
    QTest::newRow("one column: Home goes to the first row") << 1 << 49 << 4 << 0 << int(Qt::Key_Home) << none
                                                            << "row 0 col 0 line 0 >|[ID-0]";
}

void tst_dbgrid::navigation()
{
    QFETCH(int, fields);
    QFETCH(int, row);
    QFETCH(int, line);
    QFETCH(int, col);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    GridWindow w;
    // Makes the grid exactly five lines high whatever the font: if seven fit, two row heights are
    // taken off. Done before opening, so the largest window noted by the dataset is never that of
    // the original height.
    w.grid->resize(w.grid->width(), w.grid->height() + (5 - w.V()) * w.grid->RowHeight());
    QCOMPARE(w.V(), 5);
    w.openRows(100, fields);
    w.data.Place(row, line);
    // Place() sets only the row, so the column is reached with Right, which does not change the
    // row.
    for (int i = 0; i < col; ++i)
        w.key(Qt::Key_Right);
    w.key(key, Qt::KeyboardModifiers(modifiers));

    const QStringList lines = GridText(*w.grid).split(u'\n');
    const auto marked = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u'>'); });
    QVERIFY(marked != lines.end());
    const QString state = QStringLiteral("row %1 col %2 line %3 %4")
                              .arg(w.data.RecNo())
                              .arg(w.grid->Col())
                              .arg(marked - lines.begin() - 1)
                              .arg(*marked);
    QCOMPARE(state, expected);
    QCOMPARE(w.data.rows.size(), 100);
    // The grid never made the dataset hold more rows than it can show, even when going straight to
    // the end.
    QCOMPARE(w.data.largestWindow, 5);
    QCOMPARE(QApplication::focusWidget(), w.grid);
}

void tst_dbgrid::tabWraps_data()
{
    QTest::addColumn<QString>("readOnly");  // one letter per column: r read-only, w not
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");

    QTest::newRow("next column") << "www" << 0 << 0 << true << 0 << 1;
    QTest::newRow("wraps to next row") << "www" << 3 << 2 << true << 4 << 0;
    // The dataset has 10 rows, so 9 is the last: with no next row, Tab returns to the first column
    // of the same one.
    QTest::newRow("last row wraps within it") << "www" << 9 << 2 << true << 9 << 0;
    QTest::newRow("back wraps to previous row") << "www" << 3 << 0 << false << 2 << 2;
    QTest::newRow("first row wraps within it") << "www" << 0 << 0 << false << 0 << 2;
    QTest::newRow("skips read-only") << "wrw" << 0 << 0 << true << 0 << 2;
    // Column 0 of the next row is read-only, so the wrap goes on to column 1.
    QTest::newRow("skips read-only when wrapping") << "rww" << 0 << 2 << true << 1 << 1;
    QTest::newRow("back skips read-only") << "wrw" << 0 << 2 << false << 0 << 0;
    // Skipping would leave no column to stop at, so here the read-only mark is ignored.
    QTest::newRow("all read-only goes through all") << "rrr" << 0 << 0 << true << 0 << 1;
}

void tst_dbgrid::tabWraps()
{
    QFETCH(QString, readOnly);
    QFETCH(int, startRow);
    QFETCH(int, startCol);
    QFETCH(bool, forward);
    QFETCH(int, row);
    QFETCH(int, col);

    GridWindow w;
    for (int f = 0; f < 3; ++f)
        w.data.AddField(QStringLiteral("F%1").arg(f))->ReadOnly = readOnly.at(f) == u'r';
    w.data.AddRows(10);
    w.data.Open();
    // These two keys end on row 0, column 0, from where the loops below count.
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < startRow; ++i)
        w.key(Qt::Key_Down);
    // Unlike Tab, Right also stops on read-only columns, so startCol presses always reach
    // startCol.
    for (int i = 0; i < startCol; ++i)
        w.key(Qt::Key_Right);
    w.key(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCOMPARE(w.data.RecNo(), row);
    QCOMPARE(w.grid->Col(), col);
    QCOMPARE(QApplication::focusWidget(), w.grid);
}

void tst_dbgrid::clicks()
{
    GridWindow w;
    w.openRows(30);
    const QString before = GridText(*w.grid);

    // A click on a title neither sorts nor moves.
    GridTitleBar* titles = w.grid->TitleBar();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(titles->sectionViewportPosition(1) + 5, 5));
    QCOMPARE(GridText(*w.grid), before);

    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.grid->CellRect(2, 3).center());
    QCOMPARE(w.data.RecNo(), 3);
    QCOMPARE(w.grid->Col(), 2);
    // The first click on another cell only moves there.
    QVERIFY(!w.grid->EditorMode());

    const int indicatorX = TDBGrid::kIndicatorWidth / 2;
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(indicatorX, w.grid->CellRect(0, 1).center().y()));
    QCOMPARE(w.data.RecNo(), 1);
    // A click on the row mark's column changes the row and keeps the column.
    QCOMPARE(w.grid->Col(), 2);

    // Below the last line nothing happens.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(50, w.grid->viewport()->height() - 1));
    QCOMPARE(w.data.RecNo(), 1);

    // A click on the current cell opens the editor.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.grid->CellRect(2, 1).center());
    QVERIFY(w.grid->EditorMode());
    QCOMPARE(w.grid->InplaceEditor()->text(), QStringLiteral("CITY-1"));
}

void tst_dbgrid::wheelAndScrollBar()
{
    GridWindow w;
    w.openRows(100);
    const QPoint at = w.grid->viewport()->rect().center();
    // One notch towards the user: Qt counts wheel angles in eighths of a degree, so -120 is 15
    // degrees.
    QWheelEvent down(at, w.grid->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.grid->viewport(), &down);
    QCOMPARE(w.data.RecNo(), QApplication::wheelScrollLines());

    // While the row count is unknown the bar has three places.
    QScrollBar* bar = w.grid->verticalScrollBar();
    // The places are 0, 1 and 2. The middle one stands for being somewhere inside, so the bar can
    // be moved both ways without a known length.
    QCOMPARE(bar->maximum(), 2);
    QCOMPARE(bar->value(), 1);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(w.data.RecNo(), 99);
    // Reaching the last row made the count known as 100, so the bar now has a place for each row,
    // 0 to 99.
    QCOMPARE(bar->maximum(), 99);
    QCOMPARE(bar->value(), 99);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A page on the bar is as many rows as the grid shows.
    QCOMPARE(w.data.RecNo(), 99 - w.V());
    QCOMPARE(bar->value(), 99 - w.V());
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One row further up than the page step left it: 99 - V - 1.
    QCOMPARE(w.data.RecNo(), 98 - w.V());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(w.data.RecNo(), 0);
    QCOMPARE(bar->value(), 0);
}

void tst_dbgrid::rowMarkAndHighlight()
{
    GridWindow w;
    w.openRows(30);
    const int V = w.V();
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    QCOMPARE(rowMarkPixels(w.grid), markOnLine(2, V));

    const QRect cell = w.grid->CellRect(0, 2);
    const QPoint blank(cell.right() - 4, cell.center().y());  // right of the short text
    QImage image = w.grid->viewport()->grab().toImage();
    // The highlight fills the whole cell and not only the space behind the text.
    QCOMPARE(QColor(image.pixel(blank)), w.grid->palette().color(QPalette::Highlight));

    // Without the focus only the row mark shows the current row.
    w.other->setFocus();
    // Waits for the grid to lose the focus before taking the second picture.
    QTRY_VERIFY(!w.grid->hasFocus());
    image = w.grid->viewport()->grab().toImage();
    QCOMPARE(QColor(image.pixel(blank)), w.grid->palette().color(QPalette::Base));
    QCOMPARE(rowMarkPixels(w.grid), markOnLine(2, V));
}

void tst_dbgrid::editorRefusesChanges()
{
    GridWindow w;
    w.openRows(10);
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Return);
    QVERIFY(w.grid->EditorMode());
    GridCellEditor* editor = w.grid->InplaceEditor();
    QCOMPARE(editor->text(), QStringLiteral("NAME-0"));
    // The whole text is selected on opening, so a single accepted character would replace all of
    // it.
    QCOMPARE(editor->selectedText(), QStringLiteral("NAME-0"));
    QVERIFY(editor->hasFocus());

    // A text unlike the cell's tells the two clipboard faults apart: an accepted paste would show
    // in the editor, and a cut would replace this text on the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(editor->text(), QStringLiteral("NAME-0"));
    // The dataset's own value is checked too, not only what the editor shows.
    QCOMPARE(w.data.CellText(0, 1), QStringLiteral("NAME-0"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("pasted"));

    // Selecting and copying work.
    QTest::keyClick(editor, Qt::Key_Home);
    // From the start of "NAME-0", two steps with Shift held select "NA".
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("NA"));

    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!w.grid->EditorMode());
    QCOMPARE(QApplication::focusWidget(), w.grid);

    w.key(Qt::Key_F2);
    QVERIFY(w.grid->EditorMode());
    // Return closes the editor as it opens it, and the column stays where it was.
    QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_Return);
    QVERIFY(!w.grid->EditorMode());

    // A move from the editor closes it and moves.
    w.key(Qt::Key_F2);
    QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_Down);
    QVERIFY(!w.grid->EditorMode());
    QCOMPARE(w.data.RecNo(), 1);
    w.key(Qt::Key_F2);
    // Tab pressed in the editor moves the grid's column from 1 to 2 and does not hand the focus to
    // another control.
    QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_Tab);
    QVERIFY(!w.grid->EditorMode());
    QCOMPARE(w.grid->Col(), 2);
    QCOMPARE(QApplication::focusWidget(), w.grid);
}

void tst_dbgrid::characterOpensEditorAndBeeps()
{
    GridWindow w;
    w.openRows(5);
    // Set up before the first key, because the character that opens the editor is itself refused
    // and counted.
    QSignalSpy refused(w.grid->InplaceEditor(), &GridCellEditor::charRefused);
    w.key(Qt::Key_Q);  // a letter in the numeric column
    QVERIFY(w.grid->EditorMode());
    QCOMPARE(w.grid->InplaceEditor()->text(), QStringLiteral("ID-0"));
    QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_7);
    QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_Minus);
    QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_Z);
    // The opening Q and the three keys after it.
    QCOMPARE(refused.size(), 4);
    // The second argument of the signal tells whether to beep. Every character is refused, but
    // only those the field could not hold beep: Q and Z do, while 7 and the minus sign do not.
    const QList<bool> beeps{refused.at(0).at(1).toBool(), refused.at(1).at(1).toBool(), refused.at(2).at(1).toBool(),
                            refused.at(3).at(1).toBool()};
    QCOMPARE(beeps, (QList<bool>{true, false, false, true}));
    QCOMPARE(w.grid->InplaceEditor()->text(), QStringLiteral("ID-0"));

    // A text column takes every character, so none beeps.
    QTest::keyClick(w.grid->InplaceEditor(), Qt::Key_Escape);
    w.key(Qt::Key_Right);
    // Emptied so that index 0 below is the next refusal and not the first Q.
    refused.clear();
    w.key(Qt::Key_Q);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).at(1).toBool(), false);
}

void tst_dbgrid::userArrangementLastsUntilClose()
{
    GridWindow w;
    w.openRows(10);
    const int width0 = w.grid->ColumnWidth(0);
    GridTitleBar* titles = w.grid->TitleBar();
    const int y = titles->height() / 2;

    // Widen the first column by dragging its right boundary.
    const int boundary = titles->sectionViewportPosition(0) + titles->sectionSize(0) - 1;
    drag(titles->viewport(), QPoint(boundary, y), QPoint(boundary + 40, y));
    QCOMPARE(w.grid->ColumnWidth(0), width0 + 40);

    // Move the first column behind the third by dragging its title.
    const int from = titles->sectionViewportPosition(0) + 10;
    // Measured after the widening, since that shifted the later titles by 40 pixels. The drag
    // starts well inside the first title, away from its resizing edge, and ends near the far side
    // of the third.
    const int to = titles->sectionViewportPosition(2) + titles->sectionSize(2) - 3;
    drag(titles->viewport(), QPoint(from, y), QPoint(to, y));
    // Titles are asked for by place on the screen, so ID is now at 2.
    QCOMPARE(w.grid->ColumnTitle(2), QStringLiteral("ID"));
    QCOMPARE(w.grid->ColumnTitle(0), QStringLiteral("NAME"));
    // The highlight went along with the moved column: the current cell is still the ID cell.
    QVERIFY(GridText(*w.grid).startsWith(QStringLiteral(" |NAME|CITY|ID\n>|NAME-0|CITY-0|[ID-0]")));
    QCOMPARE(w.grid->ColumnWidth(2), width0 + 40);

    // The next result starts afresh.
    w.data.Close();
    // The fields are the same objects as before, so the old order and widths have to be dropped by
    // the grid on reopening.
    w.data.Open();
    QCOMPARE(w.grid->ColumnTitle(0), QStringLiteral("ID"));
    QCOMPARE(w.grid->ColumnWidth(0), width0);
    QVERIFY(GridText(*w.grid).startsWith(QStringLiteral(" |ID|NAME|CITY\n>|[ID-0]|NAME-0|CITY-0")));
}

void tst_dbgrid::windowFollowsResize()
{
    GridWindow w;
    w.openRows(100);
    const int V = w.V();
    QCOMPARE(w.data.WindowRowCount(), V);

    w.grid->resize(w.grid->width(), w.grid->height() + 5 * w.grid->RowHeight());
    QCOMPARE(w.V(), V + 5);
    QCOMPARE(w.data.WindowSize(), V + 5);
    QCOMPARE(w.data.WindowRowCount(), V + 5);
    // Four cells a line: the row mark and three columns, all of them in view.
    QCOMPARE(w.grid->Cells().size(), (V + 5) * 4);

    w.key(Qt::Key_End, Qt::ControlModifier);
    // Shrunk while on the last row: the window must move so that this row stays inside it instead
    // of just losing its lower lines. If 7 lines fitted at first, the grid goes from 12 to 5.
    w.grid->resize(w.grid->width(), w.grid->height() - 7 * w.grid->RowHeight());
    QCOMPARE(w.data.WindowSize(), V - 2);
    QCOMPARE(w.data.WindowRowCount(), V - 2);
    QCOMPARE(w.data.RecNo(), 99);
    // The current row is now on the bottom line, whose index is one less than the V - 2 lines.
    QCOMPARE(rowMarkPixels(w.grid), markOnLine(V - 3, V - 2));
}

void tst_dbgrid::failedMoveReachesExceptionBox()
{
    QStringList shown;
    // Collects the texts that would have been shown, so no box opens and waits for somebody.
    SetMessageBoxInterceptor([&shown](const MessageBoxRequest& request) { shown << request.text; });
    GridWindow w;
    w.openRows(20);
    const QString before = GridText(*w.grid);
    // The dataset throws before it changes anything and clears this flag itself, so exactly one
    // move fails.
    w.data.failNextMove = true;
    w.key(Qt::Key_Down);
    // The exception's text has no full stop; the box adds one.
    QCOMPARE(shown, QStringList{QStringLiteral("Cannot read the row.")});
    QCOMPARE(GridText(*w.grid), before);
    w.key(Qt::Key_Down);
    // The failure leaves nothing behind: the next Down works as usual.
    QCOMPARE(w.data.RecNo(), 1);

    // A Tab whose row move fails keeps its column.
    w.key(Qt::Key_End);
    // End has put the grid in the last column, so this Tab must go to the next row. As that move
    // fails, the column has to stay at 2 and not already be 0.
    w.data.failNextMove = true;
    w.key(Qt::Key_Tab);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(w.grid->Col(), 2);
    QCOMPARE(w.data.RecNo(), 1);
    // The interceptor refers to a local list, so it must be gone before the function returns.
    SetMessageBoxInterceptor({});
}

QTEST_MAIN(tst_dbgrid)
#include "tst_dbgrid.moc"
