#include "memo.h"

#include "core/codepage.h"
#include "popupmenu.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The document keeps each line break as one paragraph separator.
constexpr QChar kBlockSeparator = QChar::ParagraphSeparator;

// Characters that show a line break but are no CR LF: the document would keep
// them inside a line, where the code page has no byte for them.
bool isForeignLineBreak(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0x0085);
}

bool isReturnKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && others == Qt::NoModifier;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    hideSelectionWhileUnfocused();
}

QString TMemo::Representable(const QString& text)
{
    // One '?' per character: a surrogate pair is one character of its own.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        if (isForeignLineBreak(c))
            out += QStringLiteral("\r\n");
        else
            out += codepage::isRepresentable(c) ? c : QChar(u'?');
    }
    return out;
}

QString TMemo::Text() const
{
    // The raw text, not toPlainText(): that turns the no-break space (a
    // character of the code page) into a blank.
    const QString raw = document()->toRawText();
    // One pass: QString::replace with a longer text moves the rest of the
    // string once per batch of matches, quadratic over a million lines.
    QString text;
    text.reserve(raw.size() + raw.count(kBlockSeparator));
    qsizetype from = 0;
    for (qsizetype at; (at = raw.indexOf(kBlockSeparator, from)) >= 0; from = at + 1) {
        text.append(QStringView(raw).sliced(from, at - from));
        text.append(u"\r\n");
    }
    text.append(QStringView(raw).sliced(from));
    return text;
}

void TMemo::SetText(const QString& text)
{
    setPlainText(Representable(text));
    moveCursor(QTextCursor::Start);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

QStringList TMemo::Lines() const
{
    QStringList lines = document()->toRawText().split(kBlockSeparator);
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QList<QByteArray> TMemo::AnsiLines() const
{
    QList<QByteArray> lines;
    for (const QString& line : Lines())
        lines << codepage::fromUnicode(line);
    return lines;
}

void TMemo::SetSelText(const QString& text)
{
    // Switching the undo memory off and on again empties it.
    setUndoRedoEnabled(false);
    QTextCursor cursor = textCursor();
    cursor.insertText(Representable(text));
    setTextCursor(cursor);
    setUndoRedoEnabled(true);
    ensureCursorVisible();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event)
{
    if (!PopupMenu) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    event->accept();
    if (!PopupMenu->AutoPopup)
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

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Qt turns only the context-menu key into a menu request on every platform.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        event->accept();
        openPopupFromKeyboard();
        return;
    }
    if (isReturnKey(event)) {
        // With Shift the edit control would enter a line separator, with Ctrl
        // nothing: every such key gives the one line break the text knows.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & Qt::KeypadModifier, QStringLiteral("\r"),
                        event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    const QString typed = event->text();
    const QString entered = Representable(typed);
    if (entered == typed) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The edit control takes no control character as typed text.
    if (entered.contains(u'\r')) {
        event->accept();
        insertPlainText(entered);
        return;
    }
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), entered, event->isAutoRepeat(),
                       event->count());
    QPlainTextEdit::keyPressEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString entered = Representable(event->commitString());
    if (entered == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(entered, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    // Paste and drop: only text enters, as the code page holds it. Without
    // text on the clipboard nothing changes, not even the selection.
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    QMimeData plain;
    plain.setText(Representable(text));
    QPlainTextEdit::insertFromMimeData(&plain);
}

void TMemo::focusOutEvent(QFocusEvent* event)
{
    // While the context menu is open the editor still owns the focus: its
    // selection stays visible for the entry that will replace it.
    if (event->reason() == Qt::PopupFocusReason) {
        event->accept();
        return;
    }
    QPlainTextEdit::focusOutEvent(event);
}

void TMemo::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_adjustingPalette)
        hideSelectionWhileUnfocused();
}

void TMemo::hideSelectionWhileUnfocused()
{
    // The selection is drawn in the inactive colours while the editor lacks
    // the focus; drawing it as plain text hides it without losing it.
    m_adjustingPalette = true;
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
    setPalette(pal);
    m_adjustingPalette = false;
}
