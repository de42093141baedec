#include "accessiblegrid.h"

#include "platform/textview/accessibility.h"

#include "datasource.h"
#include "dbgrid.h"
#include "gridcelleditor.h"
#include "gridtitlebar.h"
#include "core/dataset.h"

#include <QAccessible>
#include <QWidget>

GridAccessible::GridAccessible(TDBGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

TDBGrid* GridAccessible::grid() const
{
    return static_cast<TDBGrid*>(widget());
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int GridAccessible::columnCount() const
{
    return grid()->ColumnCount();
}

int GridAccessible::rowCount() const
{
    // The lines drawn: the window's rows, and one line of null texts for an
    // empty result.
    return grid()->IsOpen() ? grid()->lineCount() : 0;
}

QString GridAccessible::columnDescription(int column) const
{
    return column >= 0 && column < columnCount() ? grid()->ColumnTitle(column) : QString();
}

QAccessibleInterface* GridAccessible::cellInterface(int row, int column) const
{
    const QPair<int, int> key(row, column);
    if (const auto found = m_cells.constFind(key); found != m_cells.cend())
        return QAccessible::accessibleInterface(*found);
    QAccessibleInterface* cell = new GridCellAccessible(grid(), row, column);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cellInterface(row, column);
}

std::pair<int, int> GridAccessible::currentCell() const
{
    const TDBGrid* g = grid();
    const TDataSet* dataSet = g->openDataSet();
    if (!dataSet)
        return {-1, -1};
    return {qMax(0, dataSet->CurrentWindowRow()), g->Col()};
}

int GridAccessible::selectedCellCount() const
{
    return currentCell().first >= 0 ? 1 : 0;
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    const auto [row, column] = currentCell();
    if (QAccessibleInterface* cell = cellAt(row, column))
        return {cell};
    return {};
}

int GridAccessible::childCount() const
{
    // The titles, the cells row by row, then the in-place editor while open.
    return columnCount() * (1 + rowCount()) + (grid()->EditorMode() ? 1 : 0);
}

QAccessibleInterface* GridAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0)
        return nullptr;
    if (index < columns)
        return cellInterface(-1, index);
    const int cell = index - columns;
    if (cell < columns * rowCount())
        return cellInterface(cell / columns, cell % columns);
    if (cell == columns * rowCount() && grid()->EditorMode())
        return QAccessible::queryAccessibleInterface(grid()->InplaceEditor());
    return nullptr;
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    if (child->object() && child->object() == grid()->InplaceEditor())
        return grid()->EditorMode() ? columnCount() * (1 + rowCount()) : -1;
    const QAccessibleTableCellInterface* cell =
        const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell || cell->table() != this)
        return -1;
    return (cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    if (grid()->EditorMode() && grid()->InplaceEditor()->hasFocus())
        return QAccessible::queryAccessibleInterface(grid()->InplaceEditor());
    const auto [row, column] = currentCell();
    return cellAt(row, column);
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* each = child(i);
        if (each && each->rect().contains(x, y))
            return each;
    }
    return nullptr;
}

// A cell.

void* GridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

GridAccessible* GridCellAccessible::gridInterface() const
{
    return m_grid ? static_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(m_grid.data())) : nullptr;
}

bool GridCellAccessible::isValid() const
{
    const GridAccessible* table = gridInterface();
    return table && m_row >= -1 && m_row < table->rowCount() && m_column >= 0 && m_column < table->columnCount();
}

QWindow* GridCellAccessible::window() const
{
    const GridAccessible* table = gridInterface();
    return table ? table->window() : nullptr;
}

QAccessibleInterface* GridCellAccessible::parent() const
{
    return gridInterface();
}

QAccessibleInterface* GridCellAccessible::table() const
{
    return gridInterface();
}

QString GridCellAccessible::text(QAccessible::Text type) const
{
    if (!isValid() || (type != QAccessible::Name && type != QAccessible::Value))
        return QString();
    if (m_row < 0)
        return m_grid->ColumnTitle(m_column);
    const TDataSet* dataSet = m_grid->openDataSet();
    const TField* field = m_grid->ColumnField(m_column);
    if (!dataSet || !field)
        return QString();
    if (m_row >= dataSet->WindowRowCount())
        return field->NullText();
    // Read now, whole: the reader asked for this cell.
    return dataSet->CellText(m_row, m_grid->m_titleBar->logicalIndex(m_column));
}

QRect GridCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    if (m_row < 0) {
        const GridTitleBar* titles = m_grid->m_titleBar;
        const int logical = titles->logicalIndex(m_column);
        const QRect section(titles->sectionViewportPosition(logical), 0, titles->sectionSize(logical), titles->height());
        return QRect(titles->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    const QRect cell = m_grid->CellRect(m_column, m_row);
    return cell.isEmpty() ? QRect() : QRect(m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role GridCellAccessible::role() const
{
    return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State GridCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.readOnly = true;
    if (m_row >= 0) {
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        state.focused = state.selected && m_grid->hasFocus();
    }
    state.invisible = rect().isEmpty();
    return state;
}

bool GridCellAccessible::isSelected() const
{
    const GridAccessible* table = gridInterface();
    return m_row >= 0 && table && table->currentCell() == std::pair<int, int>(m_row, m_column);
}

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const
{
    GridAccessible* table = gridInterface();
    if (!table || m_row < 0)
        return {};
    return {table->cellInterface(-1, m_column)};
}

namespace accessibility {

void installGrid()
{
    install(faceOf<TDBGrid, GridAccessible>);
}

void currentCellMoved(TDBGrid* grid)
{
    if (!listening())
        return;
    auto* table = static_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    const auto [row, column] = table->currentCell();
    QAccessibleInterface* cell = table->cellAt(row, column);
    if (!cell)
        return;
    QAccessibleEvent selection(cell, QAccessible::Selection);
    tell(&selection);
    if (grid->hasFocus()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        tell(&focus);
    }
}

void tableReset(TDBGrid* grid)
{
    if (!listening())
        return;
    QAccessibleTableModelChangeEvent reset(grid, QAccessibleTableModelChangeEvent::ModelReset);
    tell(&reset);
}

}  // namespace accessibility
