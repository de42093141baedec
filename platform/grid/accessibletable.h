// The grid's accessible face: a table whose rows are the lines of the row
// window the grid shows, whose columns are its columns in the order shown,
// titled by their titles; the current cell is the table's focus child (the
// in-place editor while it is open). A cell's text is read when a reader asks
// for it, from the dataset's window; nothing is read ahead.
// Declared for the grid class it reads: its members for TDBGrid are defined in
// accessiblegrid.cpp, which includes the grid, and the grid makes its face
// with this declaration alone (dbgrid.cpp). There is no general definition.
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

template <class Grid>
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(Grid* grid);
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
    Grid* grid() const;
    // The current cell: row and column in the table's terms; (-1, -1) none.
    std::pair<int, int> currentCell() const;

private:
    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};
