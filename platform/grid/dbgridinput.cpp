// The grid's keyboard and mouse: moving between rows and columns, the
// vertical scroll bar, and the read-only in-place editor. Every move that may
// read rows runs through Dispatch, so a failure reaches the exception box and
// ends only that move.
#include "dbgrid.h"

#include "datasource.h"
#include "gridcelleditor.h"
#include "gridtitlebar.h"
#include "core/dataset.h"
#include "platform/application/dispatch.h"
#include "platform/textview/accessibility.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

bool TDBGrid::runMove(const std::function<void(TDataSet*)>& move)
{
    TDataSet* dataSet = openDataSet();
    if (!dataSet)
        return false;
    hideEditor();
    bool done = false;
    Dispatch([&] {
        move(dataSet);
        done = true;
    });
    updateScrollBars();
    viewport()->update();
    return done;
}

void TDBGrid::moveRows(int rows)
{
    if (rows != 0)
        runMove([rows](TDataSet* dataSet) { dataSet->MoveBy(rows); });
}

void TDBGrid::moveToFirstRow()
{
    runMove([](TDataSet* dataSet) { dataSet->First(); });
}

void TDBGrid::moveToLastRow()
{
    runMove([](TDataSet* dataSet) { dataSet->Last(); });
}

void TDBGrid::setCol(int column)
{
    column = qBound(0, column, ColumnCount() - 1);
    const int logical = m_titleBar->logicalIndex(column);
    if (logical != m_col) {
        hideEditor();
        m_col = logical;
    }
    ensureColVisible();
    viewport()->update();
    accessibility::currentCellMoved(this);
}

void TDBGrid::ensureColVisible()
{
    const int left = m_titleBar->sectionPosition(m_col);
    const int right = left + m_titleBar->sectionSize(m_col);
    const int available = qMax(0, viewport()->width() - dataLeft());
    int offset = m_hOffset;
    if (right > offset + available)
        offset = right - available;
    if (left < offset)
        offset = left;
    horizontalScrollBar()->setValue(offset);
}

// Columns that Tab stops at, in the order shown: those whose field may be
// changed. When every field is read-only Tab still goes through all columns
// rather than nowhere.
QList<int> TDBGrid::tabStops() const
{
    QList<int> stops;
    for (int column = 0; column < ColumnCount(); ++column) {
        const TField* field = ColumnField(column);
        if (field && !field->ReadOnly)
            stops << column;
    }
    if (stops.isEmpty())
        for (int column = 0; column < ColumnCount(); ++column)
            stops << column;
    return stops;
}

// Past the last stop Tab goes to the next row's first stop; on the last row
// the move adds no row, so it wraps within the row. Shift+Tab mirrors it.
void TDBGrid::tab(bool forward)
{
    const QList<int> stops = tabStops();
    const int col = Col();
    if (forward) {
        for (int stop : stops)
            if (stop > col)
                return setCol(stop);
        if (runMove([](TDataSet* dataSet) { dataSet->MoveBy(1); }))
            setCol(stops.first());
    } else {
        for (auto it = stops.rbegin(); it != stops.rend(); ++it)
            if (*it < col)
                return setCol(*it);
        if (runMove([](TDataSet* dataSet) { dataSet->MoveBy(-1); }))
            setCol(stops.last());
    }
}

void TDBGrid::perform(gridkeys::Action action, QChar typed)
{
    using gridkeys::Action;
    const bool singleColumn = ColumnCount() == 1;
    switch (action) {
    case Action::None:
    case Action::Nothing: return;
    case Action::PreviousRow: return moveRows(-1);
    case Action::NextRow: return moveRows(1);
    case Action::PreviousPage: return moveRows(-VisibleRowCount());
    case Action::NextPage: return moveRows(VisibleRowCount());
    case Action::FirstRow: return moveToFirstRow();
    case Action::LastRow: return moveToLastRow();
    case Action::Home: return singleColumn ? moveToFirstRow() : moveToColumn(0);
    case Action::End: return singleColumn ? moveToLastRow() : moveToColumn(ColumnCount() - 1);
    case Action::PreviousColumn: return moveToColumn(Col() - 1);
    case Action::NextColumn: return moveToColumn(Col() + 1);
    case Action::PreviousCell: return m_open ? tab(false) : void();
    case Action::NextCell: return m_open ? tab(true) : void();
    case Action::PreviousControl:
    case Action::NextControl:
        hideEditor();
        focusNextPrevChild(action == Action::NextControl);
        return;
    case Action::OpenEditor: return showEditor();
    case Action::CloseEditor: return hideEditor();
    case Action::TypeChar: return m_editor->isVisible() ? m_editor->refuseChar(typed) : showEditor(typed);
    case Action::CopyCell: return copyCell();
    case Action::CopyResult: return copyResult();
    }
}

// Columns exist to move between only while a result is shown.
void TDBGrid::moveToColumn(int column)
{
    if (m_open)
        setCol(column);
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    const gridkeys::Action action = gridkeys::actionOf(*event, gridkeys::Target::Grid);
    if (action == gridkeys::Action::None)
        return QAbstractScrollArea::keyPressEvent(event);
    perform(action, gridkeys::typedChar(*event));
    event->accept();
}

int TDBGrid::columnAt(int x) const
{
    if (x < dataLeft())
        return -1;
    const int logical = m_titleBar->logicalIndexAt(x - dataLeft());
    return logical < 0 ? -1 : m_titleBar->visualIndex(logical);
}

int TDBGrid::lineAt(int y) const
{
    if (y < 0)
        return -1;
    const int line = y / RowHeight();
    return line < lineCount() ? line : -1;
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    TDataSet* dataSet = openDataSet();
    if (!dataSet || event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const int line = lineAt(pos.y());
    if (line < 0)
        return;
    const int currentLine = dataSet->CurrentWindowRow();
    if (pos.x() < dataLeft()) {
        moveRows(line - currentLine);
        return;
    }
    const int column = columnAt(pos.x());
    if (column < 0)
        return;
    if (line == currentLine && column == Col()) {
        showEditor();
        return;
    }
    setCol(column);
    moveRows(line - currentLine);
}

void TDBGrid::wheelEvent(QWheelEvent* event)
{
    if (!m_open)
        return;
    m_wheelDelta += event->angleDelta().y();
    const int notches = m_wheelDelta / 120;
    m_wheelDelta -= notches * 120;
    moveRows(-notches * QApplication::wheelScrollLines());
    event->accept();
}

// Arrows and the trough move rows; the thumb's end positions go to the first
// and last row; where the thumb is dropped counts only when the dataset knows
// its rows. The bar is then set from the dataset again.
void TDBGrid::onVerticalAction(int action)
{
    if (m_syncingScrollBars)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: moveRows(1); break;
    case QAbstractSlider::SliderSingleStepSub: moveRows(-1); break;
    case QAbstractSlider::SliderPageStepAdd: moveRows(VisibleRowCount()); break;
    case QAbstractSlider::SliderPageStepSub: moveRows(-VisibleRowCount()); break;
    case QAbstractSlider::SliderToMinimum: moveToFirstRow(); break;
    case QAbstractSlider::SliderToMaximum: moveToLastRow(); break;
    default: return;  // a drag of the thumb acts when it is dropped
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setSliderPosition(bar->value());
}

void TDBGrid::onVerticalReleased()
{
    const TDataSet* dataSet = openDataSet();
    if (!dataSet)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int target = bar->sliderPosition();
    if (target <= bar->minimum())
        moveToFirstRow();
    else if (target >= bar->maximum())
        moveToLastRow();
    else if (dataSet->RecordCount() > 0 && dataSet->RecNo() >= 0)
        moveRows(int(target - dataSet->RecNo()));
    updateScrollBars();
}

// The editor opens over the current cell with its whole text selected. A
// character typed to open it is refused like any other.
void TDBGrid::showEditor(QChar typed)
{
    TDataSet* dataSet = openDataSet();
    if (!dataSet)
        return;
    ensureColVisible();
    const TField* field = m_col < m_fields.size() ? m_fields.at(m_col) : nullptr;
    // The value is read a part at a time: it may be a hundred megabytes.
    TextSourcePtr text = WholeTextSource(field ? field->NullText() : QString());
    if (dataSet->WindowRowCount() > 0)
        text = dataSet->CellSource(dataSet->CurrentWindowRow(), m_col);
    m_editor->takesChar = [field](QChar c) { return !field || field->IsValidChar(c); };
    m_editor->setSource(std::move(text));
    m_editor->setAlignment((field ? field->Alignment : Qt::AlignLeft) | Qt::AlignVCenter);
    placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->selectAll();
    if (!typed.isNull())
        m_editor->refuseChar(typed);
}

void TDBGrid::hideEditor()
{
    if (!m_editor->isVisible())
        return;
    if (m_editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_editor->hide();
    viewport()->update();
}

void TDBGrid::placeEditor()
{
    const TDataSet* dataSet = openDataSet();
    const int line = dataSet ? dataSet->CurrentWindowRow() : 0;
    const QRect cell = CellRect(Col(), line);
    if (cell.isEmpty())
        return;
    m_editor->setGeometry(cell);
}
