/*
 * Shows one cell's value on a single line where text can be selected and copied but not changed.
 * The value is a text source read in ranges, and the caret, the anchor and the first character in
 * view are positions in it. Key, mouse and menu handling that changes the selection ends in
 * moveCaret, which bounds the caret, scrolls, tells accessibility and repaints. Painting and hit
 * testing both measure from the first character in view, starting at textLeft, so they agree. Keys
 * that belong to the grid leave through keyAction. Hiding drops the value, so a source must be set
 * before each showing.
 */
#include "gridcelleditor.h"

#include "platform/textview/accessibility.h"
#include "platform/textview/accessibletext.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

using Key = QKeySequence::StandardKey;

// The underscore joins words: "row_id" is one word, while "3.14" is two with a gap at the point.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

// The face's members are the in-place editor's own (accessiblecelleditor.cpp).
template <>
EditorAccessible<GridCellEditor>::EditorAccessible(GridCellEditor* editor);

GridCellEditor::GridCellEditor(QWidget* parent)
    : QWidget(parent), m_advances(std::make_unique<CharAdvances>(font()))
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    // An explicit hide keeps the editor closed when its parent is shown; the grid opens it with
    // show().
    hide();
    accessibility::install(accessibility::faceOf<GridCellEditor, EditorAccessible<GridCellEditor>>);
}

GridCellEditor::~GridCellEditor() = default;

void GridCellEditor::refuseChar(QChar c)
{
    // Without a takesChar there is no beep. The signal goes out in either case, since a character
    // the field would accept is still not inserted.
    const bool beep = takesChar && !takesChar(c);
    if (beep)
        QApplication::beep();
    emit charRefused(c, beep);
}

void GridCellEditor::setSource(TextSourcePtr source)
{
    const bool listening = accessibility::listening();
    // The old text must be read before the source is replaced, and only for a listener, because
    // text() yields the whole value.
    const QString before = listening ? m_source->text() : QString();
    m_source = std::move(source);
    if (listening)
        accessibility::textReplaced(this, 0, before, m_source->text());
    // The view goes back to the start before moveCaret, whose scrolling compares the caret with
    // m_first. With the anchor at the end as well, nothing is selected.
    m_first = 0;
    m_anchor = m_source->size();
    moveCaret(m_source->size(), true);
}

void GridCellEditor::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void GridCellEditor::selectAll()
{
    // The caret ends up behind the last character, so a value too long for the cell shows its end.
    m_anchor = 0;
    moveCaret(m_source->size(), true);
}

QString GridCellEditor::selectedText() const
{
    const qsizetype length = qAbs(m_caret - m_anchor);
    return length == m_source->size() ? m_source->text() : m_source->mid(qMin(m_anchor, m_caret), length);
}

void GridCellEditor::copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (m_anchor != m_caret)
        QGuiApplication::clipboard()->setText(selectedText());
}

// The running x is passed to advance because a tab's width depends on where it starts. Callers
// that place text in the view therefore measure from m_first, and a long range costs time for each
// character.
double GridCellEditor::textWidth(qsizetype from, qsizetype to) const
{
    double x = 0;
    for (const QChar c : m_source->mid(from, to - from))
        x += m_advances->advance(c, x);
    return x;
}

double GridCellEditor::textLeft() const
{
    // Only a value that fits whole is aligned; a longer one cannot fit.
    const double room = width() - 2 * kMargin;
    // The length is tested before the width so that a huge value is not measured. With room for 90
    // pixels and a text of 30, the text starts 60 past the margin when right-aligned and 30 when
    // centred.
    if (m_first == 0 && !(m_alignment & Qt::AlignLeft) && m_source->size() <= mostShown()) {
        const double x = textWidth(0, m_source->size());
        if (x <= room)
            return kMargin + ((m_alignment & Qt::AlignHCenter) ? (room - x) / 2 : room - x);
    }
    return kMargin;
}

qsizetype GridCellEditor::positionAt(double x) const
{
    const double left = textLeft();
    double at = 0;
    const QString shown = shownFrom(m_first);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const double next = at + m_advances->advance(shown.at(i), at);
        // The nearer edge of a character wins. With characters 8 pixels wide, 3 pixels into the
        // text gives the position before the first one and 5 the position after it. A point left
        // of the text gives m_first.
        if (x - left < (at + next) / 2)
            return m_first + i;
        at = next;
    }
    return m_first + shown.size();
}

void GridCellEditor::scrollToCaret()
{
    if (m_caret < m_first) {
        m_first = m_caret;
        return;
    }
    // One pixel is kept back for the caret line, which paintEvent draws after the last character.
    const double room = width() - 2 * kMargin - 1;
    if (m_caret - m_first <= mostShown() && textWidth(m_first, m_caret) <= room)
        return;
    // Back from the caret as far as the width goes, a tab counted at its
    // widest, so that the caret surely shows.
    const qsizetype from = qMax<qsizetype>(0, m_caret - mostShown());
    const QString before = m_source->mid(from, m_caret - from);
    qsizetype first = before.size();
    // With room for 50 pixels and characters of 8, six fit (48) and the seventh (56) ends the
    // loop, so the view starts six characters before the caret.
    for (double back = 0; first > 0; --first) {
        const QChar c = before.at(first - 1);
        back += c == u'\t' ? CharAdvances::TabStop : m_advances->of(c);
        if (back > room)
            break;
    }
    m_first = from + first;
}

void GridCellEditor::moveCaret(qsizetype caret, bool keepAnchor)
{
    // Callers may pass a position outside the text, such as -1 from the start, and rely on this
    // bound.
    m_caret = qBound<qsizetype>(0, caret, m_source->size());
    if (!keepAnchor)
        m_anchor = m_caret;
    scrollToCaret();
    restartBlink();
    // The told positions are those last reported, so they may be overwritten only after this call.
    accessibility::caretMoved(this, m_toldCaret, m_toldAnchor, m_caret, m_anchor);
    m_toldCaret = m_caret;
    m_toldAnchor = m_anchor;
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
    const QString inView = shownFrom(m_first);
    qsizetype count = 0;
    // A character cut by the right edge still counts; the first one wholly beyond it does not.
    for (double x = 0; count < inView.size() && left + x < width(); ++count)
        x += m_advances->advance(inView.at(count), x);
    const QStringView shown = QStringView(inView).first(count);
    const qsizetype end = m_first + count;
    // Both ends are made relative to the view and bounded by it: with m_first 10, 20 characters in
    // view and a selection from 4 to 15, from is 0 and to is 5.
    const qsizetype from = qBound<qsizetype>(0, qMin(m_anchor, m_caret) - m_first, shown.size());
    const qsizetype to = qBound<qsizetype>(0, qMax(m_anchor, m_caret) - m_first, shown.size());
    const double shift = -left;   // x counts from the first character in view

    painter.setPen(colours.color(QPalette::Text));
    // The text is drawn in three runs, before, in and after the selection, and x is carried
    // through them so that tabs keep the widths they were measured with.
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

    if (hasFocus() && m_blink.shown()) {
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
        // Accepting the override makes Qt deliver the combination as an ordinary key press, which
        // keyPressEvent then handles.
        if (key->matches(Key::Copy) || key->matches(Key::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void GridCellEditor::keyPressEvent(QKeyEvent* event)
{
    // The grid's keys are looked up first, so a key with an action there never copies or moves the
    // caret here.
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
        // The result doubles as keepAnchor: a selecting key leaves the anchor, a plain one brings
        // it to the caret.
        const bool selecting = event->matches(move.selecting);
        if (!selecting && !event->matches(move.plain))
            continue;
        qsizetype target = 0;
        switch (move.to) {
        case 0: target = m_caret - 1; break;
        case 1: target = m_caret + 1; break;
        case 2: target = wordEdge(m_caret, -1); break;
        case 3: target = wordEdge(m_caret, 1); break;
        case 4: target = 0; break;
        default: target = m_source->size(); break;
        }
        moveCaret(target, selecting);
        return true;
    }
    return false;
}

// Returns where the run of characters that are, or are not, word characters ends in the given
// direction.
qsizetype GridCellEditor::skip(qsizetype at, int step, bool word) const
{
    // A block at a time: the value may be long.
    constexpr qsizetype kBlock = 4096;
    for (;;) {
        const qsizetype blockFrom = step > 0 ? at : qMax<qsizetype>(0, at - kBlock);
        const QString block = m_source->mid(blockFrom, step > 0 ? kBlock : at - blockFrom);
        // Nothing left to read means the start or end of the text, which ends the run and the
        // loop.
        if (block.isEmpty())
            return at;
        for (qsizetype i = step > 0 ? 0 : block.size() - 1; i >= 0 && i < block.size(); i += step) {
            // Going back, the edge lies after the character that differs: in "ab cd" from 5, the
            // space at 2 gives 3.
            if (isWordChar(block.at(i)) != word)
                return blockFrom + i + (step > 0 ? 0 : 1);
        }
        at = step > 0 ? blockFrom + block.size() : blockFrom;
    }
}

qsizetype GridCellEditor::wordEdge(qsizetype from, int direction) const
{
    // Forward goes past the word and then the gap, to the next word's start: in "ab cd" from 0 to
    // 2, then 3. Backward takes the gap first, so from 3 it goes to 2, then 0.
    if (direction > 0)
        return skip(skip(from, 1, true), 1, false);
    return skip(skip(from, -1, false), -1, true);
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
    // Empty when the click falls behind the last character.
    const QString here = m_source->mid(at, 1);
    if (here.isEmpty() || !isWordChar(here.at(0)))
        return;
    // The anchor is set directly so that moveCaret reports both ends of the word at once.
    m_anchor = skip(at, -1, true);
    moveCaret(skip(at, 1, true), true);
}

void GridCellEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // Copying and selecting: nothing in the cell can be changed.
    QMenu menu(this);
    QAction* copying = menu.addAction(tr("&Copy"), this, &GridCellEditor::copy);
    copying->setEnabled(m_anchor != m_caret);
    menu.addAction(tr("Select All"), this, &GridCellEditor::selectAll)->setEnabled(m_source->size() > 0);
    menu.exec(event->globalPos());
}

void GridCellEditor::restartBlink()
{
    m_blink.restart(this, hasFocus());
}

void GridCellEditor::timerEvent(QTimerEvent* event)
{
    // Timers that are not the blink's go to the base class.
    if (!m_blink.turn(event->timerId()))
        return QWidget::timerEvent(event);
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
    update();
    QWidget::focusOutEvent(event);
}

void GridCellEditor::hideEvent(QHideEvent* event)
{
    // A closed editor holds no value: it may be a hundred megabytes.
    m_source = WholeTextSource(QString());
    // Positions must lie within the text, now empty. They are set without moveCaret, so closing
    // reports no caret move.
    m_caret = m_anchor = m_first = 0;
    m_toldCaret = m_toldAnchor = 0;
    QWidget::hideEvent(event);
}

void GridCellEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The widths belong to one font, and painting takes its font from here too, so both change
        // together.
        m_advances = std::make_unique<CharAdvances>(font());
        update();
    }
}
