/*
 * Paints a fixed picture of an empty grid, whose measures follow the font and whose looks follow
 * the style and palette, whatever the data source holds.
 */
#include "dbgrid.h"

#include "datasource.h"

#include <QPainter>
#include <QStyleOptionHeader>

TDBGrid::TDBGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    // The source is kept as a plain pointer and not owned.
    m_dataSource = source;
    viewport()->update();
}

void TDBGrid::paintEvent(QPaintEvent*)
{
    // The closed look: an indicator cell and one empty 64-pixel title cell
    // above one empty line.
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    const int rowHeight = fontMetrics().height() + 4;
    const int indicator = 11;
    const QRect cells[] = {QRect(0, 0, indicator + 1, rowHeight + 1), QRect(indicator + 1, 0, 65, rowHeight + 1)};
    for (const QRect& r : cells) {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
    }
    p.setPen(palette().color(QPalette::Mid));
    // An outline covers one pixel more than its width, so 11 fills x 0 to 11 and 64 fills 12 to
    // 76, flush with the title cells of 12 and 65 pixels.
    p.drawRect(QRect(0, rowHeight + 1, indicator, rowHeight));
    p.drawRect(QRect(indicator + 1, rowHeight + 1, 64, rowHeight));
}
