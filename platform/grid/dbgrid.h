// A grid that shows the row window of the dataset behind its data source: a
// title row, an indicator column with the row mark, and one line per row. The
// grid holds no rows: it draws the dataset's window and asks it to move.
#pragma once

#include "gridkeys.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class GridCellEditor;
class GridTitleBar;
class GridTitleModel;
class TDataSet;
class TDataSource;
class TField;

// One cell of the data area as the grid draws it, in viewport coordinates.
struct GridCell {
    enum class Part { Indicator, Data };
    Part part = Part::Data;
    int line = 0;            // the line, from 0 at the top of the data area
    int column = -1;         // visual column of a data cell
    QRect rect;              // without the grid lines
    QString text;            // the start of the cell text, as much as the cell can show
    Qt::Alignment alignment = Qt::AlignLeft;
    bool rowMark = false;    // an indicator cell on the current row
    bool highlighted = false;  // the current cell while the grid has the focus
};

class TDBGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kIndicatorWidth = 11;
    static constexpr int kClosedColumnWidth = 64;
    static constexpr int kLineWidth = 1;
    static constexpr int kRowMarkWidth = 6;
    static constexpr int kRowMarkHeight = 11;
    // No column is wider, however large its declared length, so that the
    // scroll bar and painting stay usable.
    static constexpr int kMaxColumnWidth = 32767;

    explicit TDBGrid(QWidget* parent);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);

    // Whether a result is shown; closed, the grid has one column without a field.
    bool IsOpen() const { return m_open; }

    // Columns in the order shown (after the user's moves).
    int ColumnCount() const;
    TField* ColumnField(int column) const;
    QString ColumnTitle(int column) const;
    int ColumnWidth(int column) const;   // pixels, without the grid line
    void SetColumnWidth(int column, int width);
    int Col() const;                     // the current column

    // Data lines that fit wholly below the title row: the dataset's window size.
    int VisibleRowCount() const;
    int RowHeight() const;               // pixels, with the grid line
    int TitleHeight() const { return RowHeight(); }

    // The data area as drawn: per line the indicator cell, then the data cells
    // of the columns in view.
    QList<GridCell> Cells() const;
    // A cell's place in viewport coordinates (without its lines); empty when
    // out of view.
    QRect CellRect(int column, int line) const;
    // The text drawn in a cell: a right-aligned (numeric) text too wide for
    // its cell shows its start and an ellipsis, never a tail that would read
    // as another number; other text is cut at the cell's edge.
    QString DrawnText(const GridCell& cell) const;

    // The most text a copy puts on the clipboard, in bytes of UTF-8; a copy
    // whose text would pass it is refused, the clipboard left as it was.
    qint64 CopyLimit() const { return m_copyLimit; }
    void SetCopyLimit(qint64 bytes) { m_copyLimit = bytes; }

    GridTitleBar* TitleBar() const { return m_titleBar; }
    bool EditorMode() const;
    GridCellEditor* InplaceEditor() const { return m_editor; }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <class Grid>
    friend class GridAccessible;
    friend class GridCellAccessible;

    TDataSet* openDataSet() const;
    void rebuildColumns();
    int defaultWidth(TField* field) const;
    void updateGeometries();
    void updateScrollBars();
    void tellWindowSize();
    void onStateChanged();
    void onDataChanged();

    // Navigation (dbgridinput.cpp). Moves run through Dispatch. perform does
    // what a key asks (gridkeys.h), whether it reached the grid or its editor.
    void perform(gridkeys::Action action, QChar typed = QChar());
    void moveRows(int rows);
    void moveToFirstRow();
    void moveToLastRow();
    void setCol(int column);
    void moveToColumn(int column);
    void tab(bool forward);
    void ensureColVisible();
    void onVerticalAction(int action);
    void onVerticalReleased();
    bool runMove(const std::function<void(TDataSet*)>& move);
    int columnAt(int x) const;           // visual column under a viewport x; -1 none
    int lineAt(int y) const;             // data line under a viewport y; -1 none
    QList<int> tabStops() const;

    // Copies to the clipboard (dbgridcopy.cpp), through Dispatch.
    void copyCell();
    void copyResult();

    // The in-place editor.
    void showEditor(QChar typed = QChar());
    void hideEditor();
    void placeEditor();

    // Drawing (dbgridpaint.cpp).
    void drawCell(QPainter& painter, const GridCell& cell) const;
    static void drawRowMark(QPainter& painter, const QRect& indicator);
    static QRect textRect(const QRect& cell);
    int dataLeft() const { return kIndicatorWidth + kLineWidth; }
    int lineCount() const;               // lines drawn: the window's rows, at least one

    TDataSource* m_dataSource = nullptr;
    GridTitleModel* m_titles;
    GridTitleBar* m_titleBar;
    QWidget* m_corner;                   // the indicator column's title cell
    GridCellEditor* m_editor;
    QList<TField*> m_fields;             // by logical column; empty while closed
    bool m_open = false;
    int m_col = 0;                       // logical column of the current cell
    int m_hOffset = 0;                   // pixels the data columns are scrolled left
    int m_wheelDelta = 0;
    bool m_syncingScrollBars = false;
    qint64 m_copyLimit;
};
