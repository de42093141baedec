// Drawing the editor: the lines in view, each only as far as the view shows
// it, with the selection and the caret.
#include "memo.h"

#include "core/codepage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

// Counts whole lines only, so a page move keeps a partly shown line for the next page: a height of
// 100 with lines of 16 gives (100 - 2) / 16 = 6. The minimum of 1 keeps the page keys moving in a
// viewport lower than one line.
int TMemo::visibleLines() const
{
    return qMax(1, (viewport()->height() - TopMargin) / m_lineHeight);
}

int TMemo::lineTop(int line) const
{
    return TopMargin + (line - verticalScrollBar()->value()) * m_lineHeight;
}

// Widened to double before multiplying, so a far scrolled long line cannot overflow int.
double TMemo::horizontalOffset() const
{
    return double(horizontalScrollBar()->value()) * m_horizontalUnit;
}

double TMemo::caretX() const
{
    const int line = m_text.lineOf(m_caret);
    return m_widths.x(m_text, line, m_caret - m_text.lineStart(line));
}

// Rounds down rather than toward zero, so a caret at -0.5 lands on pixel -1, outside the view, not
// on 0. The width stays at least 1 even with m_caretWidth 0; paintEvent tests for that itself.
QRect TMemo::CaretRect() const
{
    const int line = m_text.lineOf(m_caret);
    const int left = int(std::floor(ContentMargin + caretX() - horizontalOffset()));
    return QRect(left, lineTop(line), qMax(1, m_caretWidth), m_lineHeight);
}

void TMemo::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(m_advances->font());
    const int first = verticalScrollBar()->value();
    const int bottom = event->rect().bottom();
    for (int line = first; line < m_text.lineCount(); ++line) {
        const int top = lineTop(line);
        if (top > bottom)
            break;
        if (top + m_lineHeight >= event->rect().top())
            paintLine(painter, line, top);
    }
    if (hasFocus() && m_blink.shown() && m_caretWidth > 0)
        painter.fillRect(CaretRect(), palette().color(QPalette::Text));
}

void TMemo::paintLine(QPainter& painter, int line, int top) const
{
    const double offset = horizontalOffset();
    // A text x less shift is a viewport x: unscrolled, shift is -4 and x 0 falls on pixel 4.
    const double shift = offset - ContentMargin;
    const qsizetype length = m_text.lineLength(line);
    // The characters in view: from the one at the left edge to the one at
    // the right edge.
    const qsizetype firstColumn = m_widths.column(m_text, line, qMax(0.0, shift), false);
    // An empty line ends here, so its selected line break shows no highlight.
    if (firstColumn >= length)
        return;
    // One more column takes in the character the right edge cuts through.
    const qsizetype endColumn =
        qMin(length, m_widths.column(m_text, line, shift + viewport()->width(), false) + 1);
    const qsizetype start = m_text.lineStart(line) + firstColumn;
    const QString shown = codepage::toUnicode(m_text.mid(start, endColumn - firstColumn));
    double x = m_widths.x(m_text, line, firstColumn);

    // Before the selection, the selection, after it; the selection only while
    // it is shown.
    qsizetype selectedFrom = qBound<qsizetype>(0, SelStart() - start, shown.size());
    // With start 100, 50 characters shown and 90 to 120 selected, the bounds become 0 and 20.
    qsizetype selectedTo = qBound<qsizetype>(0, SelStart() + SelLength() - start, shown.size());
    // Both bounds at the end leave the whole stretch to the first draw, in the plain colour.
    if (!m_selectionShown)
        selectedFrom = selectedTo = shown.size();
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    x = m_advances->draw(painter, QStringView(shown).first(selectedFrom), x, shift, top, m_lineHeight);
    if (selectedTo > selectedFrom) {
        const QStringView selected = QStringView(shown).sliced(selectedFrom, selectedTo - selectedFrom);
        double end = x;
        // Each advance depends on the x reached so far, so widths are summed in order.
        for (const QChar c : selected)
            end = end + m_advances->advance(c, end);
        // Filled before the selected text is drawn, or it would cover the characters.
        painter.fillRect(QRectF(x - shift, top, end - x, m_lineHeight), colours.color(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::HighlightedText));
        x = m_advances->draw(painter, selected, x, shift, top, m_lineHeight);
        painter.setPen(colours.color(QPalette::Text));
    }
    m_advances->draw(painter, QStringView(shown).sliced(selectedTo), x, shift, top, m_lineHeight);
}
