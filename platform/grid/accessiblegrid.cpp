// The grid's accessible face: the members of GridAccessible<TDBGrid>
// (accessibletable.h), and its cells.
#include "dbgrid.h"

#include "accessibletable.h"
#include "datasource.h"
#include "gridcelleditor.h"
#include "gridtitlebar.h"
#include "core/dataset.h"

#include <QAccessible>
#include <QWidget>

// One cell of the grid: a data cell or a column's title.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(TDBGrid* grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}

    void* interface_cast(QAccessible::InterfaceType type) override;
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    // QAccessibleTableCellInterface.
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    GridAccessible<TDBGrid>* gridInterface() const;

    QPointer<TDBGrid> m_grid;
    int m_row;      // -1: the column's title
    int m_column;   // as shown
};

template <>
GridAccessible<TDBGrid>::GridAccessible(TDBGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

template <>
GridAccessible<TDBGrid>::~GridAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

template <>
TDBGrid* GridAccessible<TDBGrid>::grid() const
{
    return static_cast<TDBGrid*>(widget());
}

template <>
void* GridAccessible<TDBGrid>::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

template <>
int GridAccessible<TDBGrid>::columnCount() const
{
    return grid()->ColumnCount();
}

template <>
int GridAccessible<TDBGrid>::rowCount() const
{
    // The lines drawn: the window's rows, and one line of null texts for an
    // empty result.
    return grid()->IsOpen() ? grid()->lineCount() : 0;
}

template <>
QString GridAccessible<TDBGrid>::columnDescription(int column) const
{
    return column >= 0 && column < columnCount() ? grid()->ColumnTitle(column) : QString();
}

template <>
QAccessibleInterface* GridAccessible<TDBGrid>::cellInterface(int row, int column) const
{
    const QPair<int, int> key(row, column);
    if (const auto found = m_cells.constFind(key); found != m_cells.cend())
        return QAccessible::accessibleInterface(*found);
    QAccessibleInterface* cell = new GridCellAccessible(grid(), row, column);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

template <>
QAccessibleInterface* GridAccessible<TDBGrid>::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cellInterface(row, column);
}

template <>
std::pair<int, int> GridAccessible<TDBGrid>::currentCell() const
{
    const TDBGrid* g = grid();
    const TDataSet* dataSet = g->openDataSet();
    if (!dataSet)
        return {-1, -1};
    return {qMax(0, dataSet->CurrentWindowRow()), g->Col()};
}

template <>
int GridAccessible<TDBGrid>::selectedCellCount() const
{
    return currentCell().first >= 0 ? 1 : 0;
}

template <>
QList<QAccessibleInterface*> GridAccessible<TDBGrid>::selectedCells() const
{
    const auto [row, column] = currentCell();
    if (QAccessibleInterface* cell = cellAt(row, column))
        return {cell};
    return {};
}

template <>
int GridAccessible<TDBGrid>::childCount() const
{
    // The titles, the cells row by row, then the in-place editor while open.
    return columnCount() * (1 + rowCount()) + (grid()->EditorMode() ? 1 : 0);
}

template <>
QAccessibleInterface* GridAccessible<TDBGrid>::child(int index) const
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

template <>
int GridAccessible<TDBGrid>::indexOfChild(const QAccessibleInterface* child) const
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

template <>
QAccessibleInterface* GridAccessible<TDBGrid>::focusChild() const
{
    if (grid()->EditorMode() && grid()->InplaceEditor()->hasFocus())
        return QAccessible::queryAccessibleInterface(grid()->InplaceEditor());
    const auto [row, column] = currentCell();
    return cellAt(row, column);
}

template <>
QAccessibleInterface* GridAccessible<TDBGrid>::childAt(int x, int y) const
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

GridAccessible<TDBGrid>* GridCellAccessible::gridInterface() const
{
    return m_grid ? static_cast<GridAccessible<TDBGrid>*>(QAccessible::queryAccessibleInterface(m_grid.data())) : nullptr;
}

bool GridCellAccessible::isValid() const
{
    const GridAccessible<TDBGrid>* table = gridInterface();
    return table && m_row >= -1 && m_row < table->rowCount() && m_column >= 0 && m_column < table->columnCount();
}

QWindow* GridCellAccessible::window() const
{
    const GridAccessible<TDBGrid>* table = gridInterface();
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
    const GridAccessible<TDBGrid>* table = gridInterface();
    return m_row >= 0 && table && table->currentCell() == std::pair<int, int>(m_row, m_column);
}

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const
{
    GridAccessible<TDBGrid>* table = gridInterface();
    if (!table || m_row < 0)
        return {};
    return {table->cellInterface(-1, m_column)};
}
