// The grid as text, for comparing whole: a title line, then one line per data
// line as drawn: ">" for the row mark, the cells in view between "|", the
// highlighted cell in brackets.
#pragma once

#include "platform/grid/dbgrid.h"

#include <QStringList>

inline QString GridText(const TDBGrid& grid)
{
    QStringList lines;
    QString titles = QStringLiteral(" ");
    for (int column = 0; column < grid.ColumnCount(); ++column)
        if (!grid.CellRect(column, 0).isEmpty())
            titles += u'|' + grid.ColumnTitle(column);
    lines << titles;
    QString line;
    for (const GridCell& cell : grid.Cells()) {
        if (cell.part == GridCell::Part::Indicator) {
            if (!line.isNull())
                lines << line;
            line = cell.rowMark ? QStringLiteral(">") : QStringLiteral(" ");
        } else {
            line += u'|' + (cell.highlighted ? u'[' + cell.text + u']' : cell.text);
        }
    }
    lines << line;
    return lines.join(u'\n');
}
