// The grid's accessible face: a table whose rows are the lines of the row
// window the grid shows, whose columns are its columns in the order shown,
// titled by their titles; the current cell is the table's focus child (the
// in-place editor while it is open). A cell's text is read when a reader asks
// for it, from the dataset's window; nothing is read ahead.
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class TDBGrid;

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(TDBGrid* grid);
    ~GridAccessible() override;

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // QAccessibleTableInterface.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The title of a column (row -1) or a data cell, made once and kept
    // until the grid's interface goes.
    QAccessibleInterface* cellInterface(int row, int column) const;
    TDBGrid* grid() const;
    // The current cell: row and column in the table's terms; (-1, -1) none.
    std::pair<int, int> currentCell() const;

private:
    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};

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
    GridAccessible* gridInterface() const;

    QPointer<TDBGrid> m_grid;
    int m_row;      // -1: the column's title
    int m_column;   // as shown
};

namespace accessibility {

// Installs the factory of the grid's face; later calls do nothing.
void installGrid();

// The grid's current cell moved, or its rows or columns were built anew.
void currentCellMoved(TDBGrid* grid);
void tableReset(TDBGrid* grid);

}  // namespace accessibility
