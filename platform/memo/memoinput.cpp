// What the user does to the editor: editing and moving keys, typed and
// composed text, the mouse, drops and the context menu.
#include "memo.h"

#include "core/codepage.h"
#include "platform/application/popupmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

#include <array>

namespace {

bool isReturnKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && others == Qt::NoModifier;
}

// Typed text, not a command: no Ctrl or Alt, unless both, which some layouts
// type characters with.
bool isTyping(const QKeyEvent* event)
{
    // NEL is no printing character, but it is typed as a line break.
    const QString text = event->text();
    if (text.isEmpty() || !(text.at(0).isPrint() || text.at(0).isSurrogate() || text.at(0) == QChar(0x0085)))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier);
}

// Words for Ctrl+arrows and double clicks: letters, digits and '_' make words;
// other characters, each run of them, are words of their own; blanks part them.
enum class CharClass { Blank, Word, Other };

CharClass classOf(char byte)
{
    // By a table of the code page's 256 characters, made once: word moves
    // may cross megabytes.
    static const std::array<CharClass, 256> classes = [] {
        std::array<CharClass, 256> table;
        for (int b = 0; b < 256; ++b) {
            const char each = char(b);
            const QString c = codepage::toUnicode(QByteArrayView(&each, 1));
            const QChar ch = c.size() == 1 ? c.at(0) : QChar();
            table[size_t(b)] = ch.isLetterOrNumber() || ch == u'_' ? CharClass::Word
                               : b == '\n' || ch.isSpace()        ? CharClass::Blank
                                                                  : CharClass::Other;
        }
        return table;
    }();
    return classes[static_cast<unsigned char>(byte)];
}

using Key = QKeySequence::StandardKey;

}  // namespace

bool TMemo::event(QEvent* event)
{
    // Keys the editor uses are its own, not shortcuts of the window.
    if (event->type() == QEvent::ShortcutOverride && isEditingKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TMemo::isEditingKey(QKeyEvent* event) const
{
    if (isTyping(event) || isReturnKey(event) || event->key() == Qt::Key_Backspace)
        return true;
    for (const Key key : {Key::Undo, Key::Redo, Key::Cut, Key::Copy, Key::Paste, Key::SelectAll, Key::Delete,
                          Key::DeleteStartOfWord, Key::DeleteEndOfWord, Key::MoveToNextChar, Key::MoveToPreviousChar,
                          Key::MoveToNextWord, Key::MoveToPreviousWord, Key::MoveToNextLine, Key::MoveToPreviousLine,
                          Key::MoveToNextPage, Key::MoveToPreviousPage, Key::MoveToStartOfLine, Key::MoveToEndOfLine,
                          Key::MoveToStartOfDocument, Key::MoveToEndOfDocument, Key::SelectNextChar,
                          Key::SelectPreviousChar, Key::SelectNextWord, Key::SelectPreviousWord, Key::SelectNextLine,
                          Key::SelectPreviousLine, Key::SelectNextPage, Key::SelectPreviousPage,
                          Key::SelectStartOfLine, Key::SelectEndOfLine, Key::SelectStartOfDocument,
                          Key::SelectEndOfDocument})
        if (event->matches(key))
            return true;
    return false;
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Qt turns only the context-menu key into a menu request on every platform.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        event->accept();
        openPopupFromKeyboard();
        return;
    }
    if (isReturnKey(event)) {
        // With Shift or Ctrl too: every such key gives the one line break the
        // text knows.
        insertTyped(QStringLiteral("\n"));
        event->accept();
        return;
    }
    if (editKey(event) || moveKey(event)) {
        event->accept();
        return;
    }
    if (isTyping(event)) {
        insertTyped(event->text());
        event->accept();
        return;
    }
    event->ignore();
}

bool TMemo::editKey(QKeyEvent* event)
{
    if (event->matches(Key::Undo)) {
        Undo();
    } else if (event->matches(Key::Redo)) {
        Redo();
    } else if (event->matches(Key::Copy)) {
        CopyToClipboard();
    } else if (event->matches(Key::Cut)) {
        CutToClipboard();
    } else if (event->matches(Key::Paste)) {
        PasteFromClipboard();
    } else if (event->matches(Key::SelectAll)) {
        SelectAll();
    } else if (SelLength() > 0 && (event->matches(Key::Delete) || event->key() == Qt::Key_Backspace ||
                                   event->matches(Key::DeleteStartOfWord) || event->matches(Key::DeleteEndOfWord))) {
        replaceSelection(QByteArray(), MemoUndo::Kind::Other);
    } else if (event->matches(Key::Delete)) {
        replace(m_caret, qMin(m_text.size(), m_caret + 1), QByteArray(), MemoUndo::Kind::Delete);
    } else if (event->matches(Key::DeleteEndOfWord)) {
        replace(m_caret, wordEnd(m_caret), QByteArray(), MemoUndo::Kind::Other);
    } else if (event->matches(Key::DeleteStartOfWord)) {
        replace(wordStart(m_caret), m_caret, QByteArray(), MemoUndo::Kind::Other);
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        replace(qMax<qsizetype>(0, m_caret - 1), m_caret, QByteArray(), MemoUndo::Kind::Backspace);
    } else {
        return false;
    }
    return true;
}

bool TMemo::moveKey(QKeyEvent* event)
{
    struct Move {
        Key plain;
        Key selecting;
    };
    const auto target = [this](Key key) -> qsizetype {
        const int line = m_text.lineOf(m_caret);
        switch (key) {
        case Key::MoveToNextChar: return m_caret + 1;
        case Key::MoveToPreviousChar: return m_caret - 1;
        case Key::MoveToNextWord: return wordEnd(m_caret);
        case Key::MoveToPreviousWord: return wordStart(m_caret);
        case Key::MoveToNextLine: return lineMove(1);
        case Key::MoveToPreviousLine: return lineMove(-1);
        case Key::MoveToNextPage: return lineMove(visibleLines());
        case Key::MoveToPreviousPage: return lineMove(-visibleLines());
        case Key::MoveToStartOfLine: return m_text.lineStart(line);
        case Key::MoveToEndOfLine: return m_text.lineStart(line) + m_text.lineLength(line);
        case Key::MoveToStartOfDocument: return 0;
        default: return m_text.size();
        }
    };
    static const Move moves[] = {
        {Key::MoveToNextChar, Key::SelectNextChar},
        {Key::MoveToPreviousChar, Key::SelectPreviousChar},
        {Key::MoveToNextWord, Key::SelectNextWord},
        {Key::MoveToPreviousWord, Key::SelectPreviousWord},
        {Key::MoveToNextLine, Key::SelectNextLine},
        {Key::MoveToPreviousLine, Key::SelectPreviousLine},
        {Key::MoveToNextPage, Key::SelectNextPage},
        {Key::MoveToPreviousPage, Key::SelectPreviousPage},
        {Key::MoveToStartOfLine, Key::SelectStartOfLine},
        {Key::MoveToEndOfLine, Key::SelectEndOfLine},
        {Key::MoveToStartOfDocument, Key::SelectStartOfDocument},
        {Key::MoveToEndOfDocument, Key::SelectEndOfDocument},
    };
    for (const Move& move : moves) {
        const bool selecting = event->matches(move.selecting);
        if (!selecting && !event->matches(move.plain))
            continue;
        // Up and Down keep to the column where they began; other moves set it anew.
        const bool vertical = move.plain == Key::MoveToNextLine || move.plain == Key::MoveToPreviousLine ||
                              move.plain == Key::MoveToNextPage || move.plain == Key::MoveToPreviousPage;
        if (vertical && m_goalX < 0)
            m_goalX = caretX();
        const double goal = m_goalX;
        if (move.plain == Key::MoveToNextPage || move.plain == Key::MoveToPreviousPage) {
            QScrollBar* bar = verticalScrollBar();
            bar->setValue(bar->value() + (move.plain == Key::MoveToNextPage ? 1 : -1) * visibleLines());
        }
        // A plain left or right over a selection ends it at its own edge.
        qsizetype to = target(move.plain);
        if (!selecting && SelLength() > 0 && move.plain == Key::MoveToPreviousChar)
            to = SelStart();
        else if (!selecting && SelLength() > 0 && move.plain == Key::MoveToNextChar)
            to = SelStart() + SelLength();
        m_undo.closeStep();
        moveCaret(to, selecting);
        m_goalX = vertical ? goal : -1;
        return true;
    }
    return false;
}

qsizetype TMemo::lineMove(int lines) const
{
    const int line = qBound(0, m_text.lineOf(m_caret) + lines, m_text.lineCount() - 1);
    const double goal = m_goalX >= 0 ? m_goalX : caretX();
    return m_text.lineStart(line) + m_widths.column(m_text, line, goal, true);
}

qsizetype TMemo::wordEnd(qsizetype from) const
{
    // Over the rest of the word (or run) the caret is in, then the blanks after it.
    qsizetype at = from;
    const qsizetype end = m_text.size();
    if (at < end && classOf(m_text.at(at)) != CharClass::Blank) {
        const CharClass kind = classOf(m_text.at(at));
        while (at < end && classOf(m_text.at(at)) == kind)
            ++at;
    }
    while (at < end && classOf(m_text.at(at)) == CharClass::Blank && (at == from || m_text.at(at) != '\n'))
        ++at;
    return at;
}

qsizetype TMemo::wordStart(qsizetype from) const
{
    // Back over blanks, then to the start of the word (or run) before them.
    // At a line's start the line break is the step: the caret stops at the
    // end of the line before, as a move right stops at a line's end.
    if (from > 0 && m_text.at(from - 1) == '\n')
        return from - 1;
    qsizetype at = from;
    while (at > 0 && classOf(m_text.at(at - 1)) == CharClass::Blank && m_text.at(at - 1) != '\n')
        --at;
    if (at > 0 && classOf(m_text.at(at - 1)) != CharClass::Blank) {
        const CharClass kind = classOf(m_text.at(at - 1));
        while (at > 0 && classOf(m_text.at(at - 1)) == kind)
            --at;
    }
    return at;
}

qsizetype TMemo::positionAt(const QPoint& point) const
{
    const int line = qBound(0, verticalScrollBar()->value() + (point.y() - TopMargin) / m_lineHeight -
                                   (point.y() < TopMargin ? 1 : 0),
                            m_text.lineCount() - 1);
    const double x = horizontalOffset() + point.x() - ContentMargin;
    return m_text.lineStart(line) + m_widths.column(m_text, line, x, true);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        insertTyped(event->commitString());
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const int line = m_text.lineOf(m_caret);
    const qsizetype start = m_text.lineStart(line);
    // The caret's line, or the part of a long one around the caret.
    const qsizetype from = qMax(start, m_caret - 1000);
    const qsizetype to = qMin(start + m_text.lineLength(line), m_caret + 1000);
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return CaretRect();
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return int(m_caret - from);
    case Qt::ImAnchorPosition: return int(qBound(from, m_anchor, to) - from);
    case Qt::ImSurroundingText: return codepage::toUnicode(m_text.mid(from, to - from));
    case Qt::ImCurrentSelection: return SelLength() <= 1000 ? SelText() : QString();
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TMemo::mousePressEvent(QMouseEvent* event)
{
    const qsizetype at = positionAt(event->position().toPoint());
    m_undo.closeStep();
    m_dragScroll.stop();
    if (event->button() == Qt::LeftButton) {
        m_selectingWords = false;
        moveCaret(at, event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        moveCaret(at, false);
        insertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
    }
    event->accept();
}

void TMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_dragScroll.stop();
        return;
    }
    followDrag(event->position().toPoint());
}

void TMemo::followDrag(const QPoint& point)
{
    dragTo(point);
    // Outside the text the view goes on scrolling by itself, as the
    // platform's edit controls do, not only when the mouse moves.
    m_dragPoint = point;
    if (viewport()->rect().contains(point))
        m_dragScroll.stop();
    else if (!m_dragScroll.isActive())
        m_dragScroll.start(AutoScrollEveryMs, this);
}

void TMemo::dragTo(const QPoint& point)
{
    const qsizetype at = positionAt(point);
    if (!m_selectingWords) {
        moveCaret(at, true);
        return;
    }
    // Dragging after a double click selects whole words.
    const auto [start, end] = wordAround(at);
    if (at >= m_wordStart) {
        m_anchor = m_wordStart;
        moveCaret(qMax(end, m_wordEnd), true);
    } else {
        m_anchor = m_wordEnd;
        moveCaret(start, true);
    }
}

void TMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragScroll.stop();
    if (event->button() == Qt::LeftButton && SelLength() > 0 && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(SelText(), QClipboard::Selection);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [start, end] = wordAround(positionAt(event->position().toPoint()));
    m_selectingWords = true;
    m_wordStart = start;
    m_wordEnd = end;
    m_anchor = start;
    moveCaret(end, true);
}

std::pair<qsizetype, qsizetype> TMemo::wordAround(qsizetype at) const
{
    // The word (or run) the character at the point belongs to, else the one
    // just before it; between blanks, none.
    CharClass kind = CharClass::Blank;
    if (at < m_text.size() && classOf(m_text.at(at)) != CharClass::Blank)
        kind = classOf(m_text.at(at));
    else if (at > 0 && classOf(m_text.at(at - 1)) != CharClass::Blank)
        kind = classOf(m_text.at(at - 1));
    if (kind == CharClass::Blank)
        return {at, at};
    qsizetype start = at;
    qsizetype end = at;
    while (start > 0 && classOf(m_text.at(start - 1)) == kind)
        --start;
    while (end < m_text.size() && classOf(m_text.at(end)) == kind)
        ++end;
    return {start, end};
}

void TMemo::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TMemo::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    moveCaret(positionAt(event->position().toPoint()), false);
    insertFromMimeData(event->mimeData());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (!PopupMenu || !PopupMenu->AutoPopup)
        return;
    const bool fromMouse = event->reason() == QContextMenuEvent::Mouse;
    // The editor takes the focus before the menu opens; caret and selection stay.
    setFocus(fromMouse ? Qt::MouseFocusReason : Qt::OtherFocusReason);
    PopupMenu->Popup(fromMouse ? event->globalPos() : viewport()->mapToGlobal(QPoint(0, 0)));
}

void TMemo::openPopupFromKeyboard()
{
    const QPoint at = viewport()->mapTo(this, QPoint(0, 0));
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
    contextMenuEvent(&request);
}
