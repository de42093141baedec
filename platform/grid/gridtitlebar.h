// The grid's title row: one raised, button-face title per column. The user
// resizes a column by dragging the boundary of its title and moves a column by
// dragging the title; a click on a title does not sort.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStringList>

// What the title row shows: the titles in column order, nothing else.
class GridTitleModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every title; the title row forgets widths and moves.
    void setTitles(const QStringList& titles);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_titles;
};

class GridTitleBar : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kTextInset = 2;  // pixels between a cell's edge and its text

    explicit GridTitleBar(QWidget* parent);

    // Draws a raised button-face cell the way titles and indicator cells look.
    static void drawRaisedCell(QPainter* painter, const QRect& rect, const QPalette& palette);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
