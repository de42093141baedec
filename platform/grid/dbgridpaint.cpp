// Drawing the grid's data area: raised indicator cells with the row mark, data
// cells on the window background with lines between them, and the current cell
// highlighted while the grid has the focus. Titles are the title bar's.
#include "dbgrid.h"

#include "datasource.h"
#include "gridtitlebar.h"
#include "core/dataset.h"

#include <QImage>
#include <QPainter>

QRect TDBGrid::CellRect(int column, int line) const
{
    const int logical = m_titleBar->logicalIndex(column);
    if (logical < 0 || line < 0 || line >= lineCount())
        return {};
    const int x = dataLeft() + m_titleBar->sectionPosition(logical) - m_hOffset;
    const QRect cell(x, line * RowHeight(), m_titleBar->sectionSize(logical) - kLineWidth, RowHeight() - kLineWidth);
    const QRect area(dataLeft(), 0, qMax(0, viewport()->width() - dataLeft()), viewport()->height());
    return cell.intersects(area) ? cell : QRect();
}

namespace {

// The most characters a cell of this size can show. Every character that
// takes room is at least a pixel wide; the margin leaves room for the
// combining marks and joiners that take none. Painting then costs what the
// cell's width allows, however long the value.
qsizetype shownChars(const QRect& cell)
{
    return 2 * qsizetype(qMax(0, cell.width())) + 16;
}

}  // namespace

QList<GridCell> TDBGrid::Cells() const
{
    QList<GridCell> cells;
    const TDataSet* dataSet = openDataSet();
    const bool empty = !dataSet || dataSet->WindowRowCount() == 0;
    const int currentLine = dataSet ? dataSet->CurrentWindowRow() : -1;
    const bool focused = hasFocus() && !EditorMode();
    for (int line = 0; line < lineCount(); ++line) {
        GridCell indicator;
        indicator.part = GridCell::Part::Indicator;
        indicator.line = line;
        indicator.rect = QRect(0, line * RowHeight(), kIndicatorWidth, RowHeight() - kLineWidth);
        indicator.rowMark = dataSet && line == currentLine;
        cells << indicator;
        for (int column = 0; column < ColumnCount(); ++column) {
            const QRect rect = CellRect(column, line);
            if (rect.isEmpty())
                continue;
            const int logical = m_titleBar->logicalIndex(column);
            const TField* field = logical < m_fields.size() ? m_fields.at(logical) : nullptr;
            GridCell cell;
            cell.line = line;
            cell.column = column;
            cell.rect = rect;
            if (field) {
                cell.alignment = field->Alignment;
                cell.text = empty ? field->NullText() : dataSet->CellTextStart(line, logical, shownChars(rect));
            }
            cell.highlighted = dataSet && focused && line == currentLine && logical == m_col;
            cells << cell;
        }
    }
    return cells;
}

void TDBGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QList<GridCell> cells = Cells();
    for (const GridCell& cell : cells)
        drawCell(painter, cell);
}

void TDBGrid::drawCell(QPainter& painter, const GridCell& cell) const
{
    if (cell.part == GridCell::Part::Indicator) {
        // The raised cell takes the place of the lines around it.
        GridTitleBar::drawRaisedCell(&painter, cell.rect.adjusted(0, 0, kLineWidth, kLineWidth), palette());
        if (cell.rowMark)
            drawRowMark(painter, cell.rect);
        return;
    }
    painter.save();
    const QRect withLines = cell.rect.adjusted(0, 0, kLineWidth, kLineWidth);
    painter.setClipRect(withLines.intersected(QRect(dataLeft(), 0, viewport()->width(), viewport()->height())));
    painter.fillRect(cell.rect, palette().brush(cell.highlighted ? QPalette::Highlight : QPalette::Base));
    painter.setPen(palette().color(QPalette::Midlight).darker(115));
    painter.drawLine(withLines.topRight(), withLines.bottomRight());
    painter.drawLine(withLines.bottomLeft(), withLines.bottomRight());
    painter.setClipRect(cell.rect, Qt::IntersectClip);
    painter.setPen(palette().color(cell.highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(textRect(cell.rect), int(cell.alignment | Qt::AlignVCenter | Qt::TextSingleLine), DrawnText(cell));
    if (cell.highlighted) {
        // A dotted focus rectangle of our own: the styles' focus frames differ
        // and some tint the cell.
        QPen dotted(palette().color(QPalette::HighlightedText), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

QRect TDBGrid::textRect(const QRect& cell)
{
    return cell.adjusted(GridTitleBar::kTextInset, 0, -GridTitleBar::kTextInset, 0);
}

QString TDBGrid::DrawnText(const GridCell& cell) const
{
    if (cell.part != GridCell::Part::Data || !(cell.alignment & Qt::AlignRight))
        return cell.text;
    return fontMetrics().elidedText(cell.text, Qt::ElideRight, textRect(cell.rect).width());
}

// The row mark: a solid black triangle pointing right, in a bitmap of 6 x 11
// pixels centred in the indicator cell.
void TDBGrid::drawRowMark(QPainter& painter, const QRect& indicator)
{
    static const QImage mark = [] {
        QImage image(kRowMarkWidth, kRowMarkHeight, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const int middle = kRowMarkHeight / 2;
        for (int y = 0; y < kRowMarkHeight; ++y)
            for (int x = 0; x < middle - qAbs(y - middle); ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        return image;
    }();
    const QPoint at(indicator.left() + (indicator.width() - kRowMarkWidth + 1) / 2,
                    indicator.top() + (indicator.height() - kRowMarkHeight + 1) / 2);
    painter.drawImage(at, mark);
}
