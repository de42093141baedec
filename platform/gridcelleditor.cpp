#include "gridcelleditor.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

using Key = QKeySequence::StandardKey;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

GridCellEditor::GridCellEditor(QWidget* parent)
    : QWidget(parent), m_advances(std::make_unique<CharAdvances>(font()))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    hide();
}

GridCellEditor::~GridCellEditor() = default;

void GridCellEditor::RefuseChar(QChar c)
{
    const bool beep = takesChar && !takesChar(c);
    if (beep)
        QApplication::beep();
    emit charRefused(c, beep);
}

void GridCellEditor::setText(const QString& text)
{
    m_text = text;
    m_first = 0;
    m_anchor = text.size();
    moveCaret(text.size(), true);
}

void GridCellEditor::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void GridCellEditor::selectAll()
{
    m_anchor = 0;
    moveCaret(m_text.size(), true);
}

QString GridCellEditor::selectedText() const
{
    const qsizetype from = qMin(m_anchor, m_caret);
    const qsizetype length = qAbs(m_caret - m_anchor);
    // The whole value is shared, not copied.
    return length == m_text.size() ? m_text : m_text.mid(from, length);
}

void GridCellEditor::copy() const
{
    if (m_anchor != m_caret)
        QGuiApplication::clipboard()->setText(selectedText());
}

double GridCellEditor::textWidth(qsizetype from, qsizetype to) const
{
    double x = 0;
    for (qsizetype i = from; i < to; ++i)
        x += m_advances->advance(m_text.at(i), x);
    return x;
}

double GridCellEditor::textLeft() const
{
    // Only a value that fits whole is aligned; measuring stops at the width.
    const double room = width() - 2 * kMargin;
    if (m_first == 0 && !(m_alignment & Qt::AlignLeft)) {
        double x = 0;
        for (qsizetype i = 0; i < m_text.size() && x <= room; ++i)
            x += m_advances->advance(m_text.at(i), x);
        if (x <= room)
            return kMargin + ((m_alignment & Qt::AlignHCenter) ? (room - x) / 2 : room - x);
    }
    return kMargin;
}

qsizetype GridCellEditor::positionAt(double x) const
{
    double at = textLeft();
    const double limit = width();
    qsizetype i = m_first;
    for (; i < m_text.size() && at < limit; ++i) {
        const double next = at + m_advances->advance(m_text.at(i), at - textLeft());
        if (x < (at + next) / 2)
            return i;
        at = next;
    }
    return i;
}

void GridCellEditor::scrollToCaret()
{
    if (m_caret < m_first) {
        m_first = m_caret;
        return;
    }
    const double room = width() - 2 * kMargin - 1;
    // Characters in view before the caret, counted back with a tab at its
    // widest, so that the caret surely shows.
    double x = 0;
    for (qsizetype i = m_first; i < m_caret; ++i) {
        x += m_advances->advance(m_text.at(i), x);
        if (x > room)
            break;
    }
    if (x <= room)
        return;
    qsizetype first = m_caret;
    for (double back = 0; first > 0; --first) {
        const QChar c = m_text.at(first - 1);
        back += c == u'\t' ? CharAdvances::TabStop : m_advances->of(c);
        if (back > room)
            break;
    }
    m_first = first;
}

void GridCellEditor::moveCaret(qsizetype caret, bool keepAnchor)
{
    m_caret = qBound<qsizetype>(0, caret, m_text.size());
    if (!keepAnchor)
        m_anchor = m_caret;
    scrollToCaret();
    restartBlink();
    update();
}

void GridCellEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    painter.setFont(m_advances->font());
    const int top = (height() - QFontMetrics(m_advances->font()).height()) / 2;
    const int lineHeight = QFontMetrics(m_advances->font()).height();
    const double left = textLeft();

    // The characters in view, and the selection's part of them.
    qsizetype end = m_first;
    for (double x = 0; end < m_text.size() && left + x < width(); ++end)
        x += m_advances->advance(m_text.at(end), x);
    const QStringView shown = QStringView(m_text).sliced(m_first, end - m_first);
    const qsizetype from = qBound<qsizetype>(0, qMin(m_anchor, m_caret) - m_first, shown.size());
    const qsizetype to = qBound<qsizetype>(0, qMax(m_anchor, m_caret) - m_first, shown.size());
    const double shift = -left;   // x counts from the first character in view

    painter.setPen(colours.color(QPalette::Text));
    double x = m_advances->draw(painter, shown.first(from), 0, shift, top, lineHeight);
    if (to > from) {
        const QStringView selected = shown.sliced(from, to - from);
        double after = x;
        for (const QChar c : selected)
            after += m_advances->advance(c, after);
        painter.fillRect(QRectF(x + left, top, after - x, lineHeight), colours.color(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::HighlightedText));
        x = m_advances->draw(painter, selected, x, shift, top, lineHeight);
        painter.setPen(colours.color(QPalette::Text));
    }
    m_advances->draw(painter, shown.sliced(to), x, shift, top, lineHeight);

    if (hasFocus() && m_caretShown) {
        const double caretX = left + textWidth(m_first, qMin(m_caret, end));
        painter.fillRect(QRectF(std::floor(caretX), top, 1, lineHeight), colours.color(QPalette::Text));
    }
}

bool GridCellEditor::event(QEvent* event)
{
    // Tab belongs to the grid, not to the window's focus chain, so it is
    // taken before QWidget::event hands it there.
    if (event->type() == QEvent::KeyPress) {
        const auto action = gridkeys::actionOf(*static_cast<QKeyEvent*>(event), gridkeys::Target::Editor);
        if (action == gridkeys::Action::NextCell || action == gridkeys::Action::PreviousCell) {
            emit keyAction(action, QChar());
            return true;
        }
    }
    // Copying and selecting are the editor's, not the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(Key::Copy) || key->matches(Key::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void GridCellEditor::keyPressEvent(QKeyEvent* event)
{
    const gridkeys::Action action = gridkeys::actionOf(*event, gridkeys::Target::Editor);
    if (action != gridkeys::Action::None) {
        emit keyAction(action, gridkeys::typedChar(*event));
        event->accept();
        return;
    }
    if (event->matches(Key::Copy))
        copy();
    else if (event->matches(Key::SelectAll))
        selectAll();
    else if (!moveKey(event))
        event->ignore();   // typing, deleting, cutting and pasting change nothing
}

bool GridCellEditor::moveKey(QKeyEvent* event)
{
    struct Move {
        Key plain;
        Key selecting;
        int to;   // 0 previous char, 1 next char, 2 previous word, 3 next word, 4 start, 5 end
    };
    static const Move moves[] = {
        {Key::MoveToPreviousChar, Key::SelectPreviousChar, 0}, {Key::MoveToNextChar, Key::SelectNextChar, 1},
        {Key::MoveToPreviousWord, Key::SelectPreviousWord, 2}, {Key::MoveToNextWord, Key::SelectNextWord, 3},
        {Key::MoveToStartOfLine, Key::SelectStartOfLine, 4},   {Key::MoveToEndOfLine, Key::SelectEndOfLine, 5},
    };
    for (const Move& move : moves) {
        const bool selecting = event->matches(move.selecting);
        if (!selecting && !event->matches(move.plain))
            continue;
        const qsizetype targets[] = {m_caret - 1, m_caret + 1, wordEdge(m_caret, -1), wordEdge(m_caret, 1), 0,
                                     m_text.size()};
        moveCaret(targets[move.to], selecting);
        return true;
    }
    return false;
}

qsizetype GridCellEditor::wordEdge(qsizetype from, int direction) const
{
    qsizetype at = from;
    if (direction > 0) {
        while (at < m_text.size() && isWordChar(m_text.at(at)))
            ++at;
        while (at < m_text.size() && !isWordChar(m_text.at(at)))
            ++at;
    } else {
        while (at > 0 && !isWordChar(m_text.at(at - 1)))
            --at;
        while (at > 0 && isWordChar(m_text.at(at - 1)))
            --at;
    }
    return at;
}

void GridCellEditor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        moveCaret(positionAt(event->position().x()), event->modifiers() & Qt::ShiftModifier);
}

void GridCellEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        moveCaret(positionAt(event->position().x()), true);
}

void GridCellEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = positionAt(event->position().x());
    qsizetype start = at;
    qsizetype end = at;
    while (start > 0 && isWordChar(m_text.at(start - 1)))
        --start;
    while (end < m_text.size() && isWordChar(m_text.at(end)))
        ++end;
    m_anchor = start;
    moveCaret(end, true);
}

void GridCellEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // Copying and selecting: nothing in the cell can be changed.
    QMenu menu(this);
    QAction* copying = menu.addAction(tr("&Copy"), this, &GridCellEditor::copy);
    copying->setEnabled(m_anchor != m_caret);
    menu.addAction(tr("Select All"), this, &GridCellEditor::selectAll)->setEnabled(!m_text.isEmpty());
    menu.exec(event->globalPos());
}

void GridCellEditor::restartBlink()
{
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void GridCellEditor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId())
        return QWidget::timerEvent(event);
    m_caretShown = !m_caretShown;
    update();
}

void GridCellEditor::focusInEvent(QFocusEvent* event)
{
    restartBlink();
    QWidget::focusInEvent(event);
}

void GridCellEditor::focusOutEvent(QFocusEvent* event)
{
    m_blink.stop();
    m_caretShown = false;
    update();
    QWidget::focusOutEvent(event);
}

void GridCellEditor::hideEvent(QHideEvent* event)
{
    // A closed editor holds no value: it may be a hundred megabytes.
    m_text.clear();
    m_caret = m_anchor = m_first = 0;
    QWidget::hideEvent(event);
}

void GridCellEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_advances = std::make_unique<CharAdvances>(font());
        update();
    }
}
