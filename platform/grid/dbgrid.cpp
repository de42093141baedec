// The grid's columns, geometry and its following of the data source. Input is
// in dbgridinput.cpp, drawing in dbgridpaint.cpp.
#include "dbgrid.h"

#include "accessibletable.h"
#include "datasource.h"
#include "gridcelleditor.h"
#include "gridtitlebar.h"
#include "core/tabseparated.h"
#include "platform/application/dispatch.h"
#include "platform/textview/accessibility.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The indicator column's title cell: raised and empty.
class IndicatorTitle : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        GridTitleBar::drawRaisedCell(&painter, rect(), palette());
    }
};

}  // namespace

// The face's members are the grid's own (accessiblegrid.cpp).
template <>
GridAccessible<TDBGrid>::GridAccessible(TDBGrid* grid);

TDBGrid::TDBGrid(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_titles(new GridTitleModel(this)),
      m_titleBar(new GridTitleBar(this)),
      m_corner(new IndicatorTitle(this)),
      m_editor(new GridCellEditor(viewport())),
      m_copyLimit(TabSeparatedText::kClipboardLimit)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    m_titleBar->setModel(m_titles);

    connect(m_titleBar, &QHeaderView::sectionResized, this, [this] {
        updateScrollBars();
        placeEditor();
        viewport()->update();
    });
    connect(m_titleBar, &QHeaderView::sectionMoved, this, [this] {
        placeEditor();
        viewport()->update();
    });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TDBGrid::onVerticalAction);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &TDBGrid::onVerticalReleased);
    // A key the editor gives up closes it first; a refused character leaves it open.
    connect(m_editor, &GridCellEditor::keyAction, this, [this](gridkeys::Action action, QChar typed) {
        if (action != gridkeys::Action::TypeChar)
            hideEditor();
        perform(action, typed);
    });
    m_editor->installEventFilter(this);
    accessibility::install(accessibility::faceOf<TDBGrid, GridAccessible<TDBGrid>>);

    setViewportMargins(0, TitleHeight(), 0, 0);
    rebuildColumns();
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(TDataSource* source)
{
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = source;
    if (m_dataSource) {
        connect(m_dataSource, &TDataSource::stateChanged, this, &TDBGrid::onStateChanged);
        connect(m_dataSource, &TDataSource::dataChanged, this, &TDBGrid::onDataChanged);
        connect(m_dataSource, &QObject::destroyed, this, [this] {
            m_dataSource = nullptr;
            onStateChanged();
        });
    }
    onStateChanged();
}

TDataSet* TDBGrid::openDataSet() const
{
    return m_dataSource && m_dataSource->Active() ? m_dataSource->DataSet() : nullptr;
}

int TDBGrid::ColumnCount() const
{
    return m_titleBar->count();
}

TField* TDBGrid::ColumnField(int column) const
{
    const int logical = m_titleBar->logicalIndex(column);
    return logical >= 0 && logical < m_fields.size() ? m_fields.at(logical) : nullptr;
}

QString TDBGrid::ColumnTitle(int column) const
{
    return m_titles->headerData(m_titleBar->logicalIndex(column), Qt::Horizontal, Qt::DisplayRole).toString();
}

int TDBGrid::ColumnWidth(int column) const
{
    return m_titleBar->sectionSize(m_titleBar->logicalIndex(column)) - kLineWidth;
}

void TDBGrid::SetColumnWidth(int column, int width)
{
    m_titleBar->resizeSection(m_titleBar->logicalIndex(column), qMax(0, width) + kLineWidth);
}

int TDBGrid::Col() const
{
    return m_titleBar->visualIndex(m_col);
}

int TDBGrid::RowHeight() const
{
    // Text, two pixels above and below it, and the line under the row.
    return fontMetrics().height() + 4 + kLineWidth;
}

int TDBGrid::VisibleRowCount() const
{
    return qMax(1, viewport()->height() / RowHeight());
}

int TDBGrid::lineCount() const
{
    const TDataSet* dataSet = openDataSet();
    return dataSet ? qMax(1, dataSet->WindowRowCount()) : 1;
}

bool TDBGrid::EditorMode() const
{
    return m_editor->isVisible();
}

// A declared length may be huge (VARCHAR(400000000)): the width is reckoned in
// 64 bits and capped.
int TDBGrid::defaultWidth(TField* field) const
{
    const QFontMetrics metrics = fontMetrics();
    const qint64 byDigits = qint64(field->DisplayWidth) * metrics.horizontalAdvance(u'0') + 4;
    const qint64 byTitle = qint64(metrics.horizontalAdvance(field->FieldName)) + 4;
    return int(qMin<qint64>(qMax(byDigits, byTitle), kMaxColumnWidth));
}

// Columns start afresh from the fields on every open and close: widths and
// moves the user made last only while one result is shown.
void TDBGrid::rebuildColumns()
{
    hideEditor();
    m_fields.clear();
    const TDataSet* dataSet = openDataSet();
    m_open = dataSet != nullptr;
    QStringList titles;
    if (dataSet) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            if (TField* field = dataSet->Field(i)) {
                m_fields << field;
                titles << field->FieldName;
            }
        }
    }
    if (titles.isEmpty())
        titles << QString();
    m_titles->setTitles(titles);
    for (int i = 0; i < titles.size(); ++i)
        m_titleBar->resizeSection(i, (i < m_fields.size() ? defaultWidth(m_fields.at(i)) : kClosedColumnWidth) + kLineWidth);
    const bool userMayArrange = !m_fields.isEmpty();
    m_titleBar->setSectionsMovable(userMayArrange);
    m_titleBar->setSectionResizeMode(userMayArrange ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_col = 0;
    m_wheelDelta = 0;
    horizontalScrollBar()->setValue(0);
    m_hOffset = 0;
    m_titleBar->setOffset(0);
    updateScrollBars();
    viewport()->update();
    accessibility::tableReset(this);
}

void TDBGrid::updateGeometries()
{
    const QRect area = viewport()->geometry();
    const int titleHeight = TitleHeight();
    m_corner->setGeometry(area.left(), area.top() - titleHeight, dataLeft(), titleHeight);
    m_titleBar->setGeometry(area.left() + dataLeft(), area.top() - titleHeight, qMax(0, area.width() - dataLeft()),
                            titleHeight);
}

void TDBGrid::updateScrollBars()
{
    m_syncingScrollBars = true;
    const int available = qMax(0, viewport()->width() - dataLeft());
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, qMax(0, m_titleBar->length() - available));
    horizontal->setPageStep(qMax(1, available));
    horizontal->setSingleStep(qMax(1, fontMetrics().horizontalAdvance(u'0') * 2));

    // The vertical bar shows where the current row is when the dataset knows;
    // before a result has been read to its end it has three places: the first
    // row, somewhere after it, and the last row.
    QScrollBar* vertical = verticalScrollBar();
    const TDataSet* dataSet = openDataSet();
    const qint64 recNo = dataSet ? dataSet->RecNo() : -1;
    const qint64 count = dataSet ? dataSet->RecordCount() : -1;
    if (!dataSet) {
        vertical->setRange(0, 0);
    } else if (count > 0 && recNo >= 0 && count <= std::numeric_limits<int>::max()) {
        vertical->setRange(0, int(count - 1));
        vertical->setPageStep(VisibleRowCount());
        vertical->setValue(int(recNo));
    } else {
        vertical->setRange(0, 2);
        vertical->setPageStep(1);
        vertical->setValue(count == 0 || recNo == 0 ? 0 : 1);
    }
    vertical->setSliderPosition(vertical->value());
    vertical->setEnabled(dataSet != nullptr);
    m_syncingScrollBars = false;
}

// The dataset keeps as many rows as whole lines fit; growing the window may
// read rows, so a failure is reported like any move's.
void TDBGrid::tellWindowSize()
{
    TDataSet* dataSet = m_dataSource ? m_dataSource->DataSet() : nullptr;
    const int rows = VisibleRowCount();
    if (dataSet && dataSet->WindowSize() != rows)
        Dispatch([dataSet, rows] { dataSet->SetWindowSize(rows); });
}

void TDBGrid::onStateChanged()
{
    tellWindowSize();
    rebuildColumns();
}

void TDBGrid::onDataChanged()
{
    if (m_open != (openDataSet() != nullptr)) {
        rebuildColumns();
        return;
    }
    // Any change of the window changes or may change the current cell.
    hideEditor();
    updateScrollBars();
    viewport()->update();
    accessibility::currentCellMoved(this);
}

bool TDBGrid::event(QEvent* event)
{
    // Tab and Shift+Tab move between cells and never take the focus out of
    // the grid, so they must not reach the window's focus chain.
    if (event->type() == QEvent::KeyPress) {
        const auto action = gridkeys::actionOf(*static_cast<QKeyEvent*>(event), gridkeys::Target::Grid);
        if (action == gridkeys::Action::NextCell || action == gridkeys::Action::PreviousCell) {
            perform(action);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TDBGrid::viewportEvent(QEvent* event)
{
    // The viewport changes size with the grid and when the horizontal scroll
    // bar comes or goes; V follows it.
    if (event->type() == QEvent::Resize) {
        updateGeometries();
        tellWindowSize();
        updateScrollBars();
        placeEditor();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The editor closes when the focus goes elsewhere, but not for its own
    // context menu.
    if (watched == m_editor && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && m_editor->isVisible())
        m_editor->hide();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TDBGrid::scrollContentsBy(int dx, int)
{
    // Rows are moved through the dataset, not scrolled: only columns scroll.
    if (dx == 0)
        return;
    m_hOffset = horizontalScrollBar()->value();
    m_titleBar->setOffset(m_hOffset);
    placeEditor();
    viewport()->update();
}

void TDBGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        setViewportMargins(0, TitleHeight(), 0, 0);
        updateGeometries();
        rebuildColumns();
        tellWindowSize();
        break;
    case QEvent::LocaleChange:
    case QEvent::PaletteChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

// The highlight of the current cell shows only while the grid has the focus.
void TDBGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TDBGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
