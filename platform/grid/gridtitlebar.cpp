/*
 * Feeds column titles to a header view through a model that has columns but no rows, and paints
 * each title as a raised panel with clipped text. setTitles resets the model, which makes the view
 * read columnCount again, and paintSection fetches each title back through headerData.
 */
#include "gridtitlebar.h"

#include <QPainter>
#include <qdrawutil.h>

void GridTitleModel::setTitles(const QStringList& titles)
{
    beginResetModel();
    m_titles = titles;
    endResetModel();
}

int GridTitleModel::rowCount(const QModelIndex&) const
{
    return 0;
}

int GridTitleModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children, hence 0.
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant GridTitleModel::data(const QModelIndex&, int) const
{
    return {};
}

QVariant GridTitleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section outside the titles gets an invalid value, which paintSection turns into an empty
    // string and shows as a bare panel.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    return {};
}

GridTitleBar::GridTitleBar(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setSectionsMovable(true);
    setFirstSectionMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(1);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFocusPolicy(Qt::NoFocus);
}

void GridTitleBar::drawRaisedCell(QPainter* painter, const QRect& rect, const QPalette& palette)
{
    const QBrush face = palette.brush(QPalette::Button);
    qDrawShadePanel(painter, rect, palette, false, 1, &face);
}

void GridTitleBar::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // rect includes the column's grid line on the right: the raised cell ends
    // where the data cells' line is.
    drawRaisedCell(painter, rect, palette());
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    if (title.isEmpty())
        return;
    // The clip and pen set below must not carry over to whatever this painter draws next.
    painter->save();
    // A section 50 pixels wide leaves 47 for text: 2 of inset on the left and 1 for the panel's
    // edge on the right.
    const QRect inner = rect.adjusted(kTextInset, 0, -1, 0);
    painter->setClipRect(inner);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}
