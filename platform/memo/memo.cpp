#include "memo.h"

#include "core/codepage.h"
#include "platform/textview/accessibility.h"
#include "platform/textview/accessibletext.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QMimeData>
#include <QScrollBar>

#include <cmath>
#include <cstring>

namespace {

// Room left before the text at its start, so that the first edits there
// move nothing.
constexpr qsizetype kLeadingGap = 4096;

// Characters that show a line break but are no CR LF: the code page has no
// byte for them.
bool isForeignLineBreak(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0x0085);
}

// The editor's form of a text: code page bytes, one '\n' per line break.
QByteArray editorBytes(const QString& text)
{
    QByteArray bytes = codepage::fromUnicode(TMemo::Representable(text));
    bool pendingCr = false;
    char* end = MemoText::foldLineBreaks(bytes.data(), bytes.data() + bytes.size(), pendingCr);
    bytes.truncate(end - bytes.constData());
    return bytes;
}

// The text read back: CR LF for every line break, written in one pass into
// its exact size (a file of empty lines has as many breaks as bytes).
QByteArray withCrLf(QByteArrayView bytes)
{
    QByteArray out(bytes.size() + bytes.count('\n'), Qt::Uninitialized);
    char* to = out.data();
    const char* from = bytes.data();
    const char* const end = from + bytes.size();
    while (from < end) {
        const char* lineBreak = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
        const char* const stop = lineBreak ? lineBreak : end;
        std::memcpy(to, from, size_t(stop - from));
        to += stop - from;
        if (!lineBreak)
            break;
        *to++ = '\r';
        *to++ = '\n';
        from = lineBreak + 1;
    }
    Q_ASSERT(to == out.data() + out.size());
    return out;
}

}  // namespace

// The face's members are the memo's own (accessiblememo.cpp).
template <>
EditorAccessible<TMemo>::EditorAccessible(TMemo* memo);

TMemo::TMemo(QWidget* parent)
    : QAbstractScrollArea(parent), m_advances(std::make_unique<CharAdvances>(font())), m_widths(*m_advances)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    remeasure();
    accessibility::install(accessibility::faceOf<TMemo, EditorAccessible<TMemo>>);
}

TMemo::~TMemo() = default;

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
    return codepage::toUnicode(AnsiText());
}

QByteArray TMemo::AnsiText() const
{
    QByteArray out = withCrLf(m_text.head());
    out.append(withCrLf(m_text.tail()));
    return out;
}

void TMemo::SetText(const QString& text)
{
    QByteArray storage(kLeadingGap, Qt::Uninitialized);
    storage.append(editorBytes(text));
    SetContent(MemoText(std::move(storage), kLeadingGap));
}

void TMemo::SetContent(MemoText text)
{
    const bool listening = accessibility::listening();
    const QString before = listening ? codepage::toUnicode(m_text.mid(0, m_text.size())) : QString();
    m_text = std::move(text);
    if (listening)
        accessibility::textReplaced(this, 0, before, codepage::toUnicode(m_text.mid(0, m_text.size())));
    m_widths.reset(m_text, *m_advances);
    m_undo.clear();
    m_caret = m_anchor = 0;
    m_goalX = -1;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    restartBlink();
    tellCaret();
    viewport()->update();
}

QStringList TMemo::Lines() const
{
    QStringList lines;
    for (const QByteArray& line : AnsiLines())
        lines << codepage::toUnicode(line);
    return lines;
}

QList<QByteArray> TMemo::AnsiLines() const
{
    QList<QByteArray> lines;
    const int count = m_text.lineCount() - (m_text.lineLength(m_text.lineCount() - 1) == 0 ? 1 : 0);
    lines.reserve(count);
    for (int line = 0; line < count; ++line)
        lines << m_text.mid(m_text.lineStart(line), m_text.lineLength(line));
    return lines;
}

QString TMemo::SelText() const
{
    return codepage::toUnicode(withCrLf(m_text.mid(SelStart(), SelLength())));
}

void TMemo::Select(qsizetype anchor, qsizetype caret)
{
    m_anchor = qBound<qsizetype>(0, anchor, m_text.size());
    moveCaret(caret, true);
}

void TMemo::SelectAll()
{
    m_anchor = 0;
    moveCaret(m_text.size(), true);
}

void TMemo::SetSelText(const QString& text)
{
    replaceSelection(editorBytes(text), MemoUndo::Kind::Other);
    // Without an undo record, and the memory held before is gone too.
    m_undo.clear();
}

void TMemo::Undo()
{
    if (const MemoUndo::Step* step = m_undo.undo()) {
        apply(step->position, step->inserted.size(), step->removed);
        m_anchor = step->anchorBefore;
        moveCaret(step->caretBefore, true);
    }
}

void TMemo::Redo()
{
    if (const MemoUndo::Step* step = m_undo.redo()) {
        apply(step->position, step->removed.size(), step->inserted);
        moveCaret(step->position + step->inserted.size(), false);
    }
}

void TMemo::CopyToClipboard() const
{
    if (SelLength() > 0)
        QGuiApplication::clipboard()->setText(SelText());
}

void TMemo::CutToClipboard()
{
    if (SelLength() == 0)
        return;
    CopyToClipboard();
    replaceSelection(QByteArray(), MemoUndo::Kind::Other);
}

void TMemo::PasteFromClipboard()
{
    insertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    // Without text on the clipboard nothing changes, not even the selection.
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    if (!text.isEmpty())
        insertTyped(text, MemoUndo::Kind::Other);
}

void TMemo::SetCaretWidth(int width)
{
    m_caretWidth = qMax(0, width);
    updateScrollBars();
    viewport()->update();
}

void TMemo::insertTyped(const QString& text, MemoUndo::Kind kind)
{
    replaceSelection(editorBytes(text), kind);
}

void TMemo::replaceSelection(const QByteArray& bytes, MemoUndo::Kind kind)
{
    replace(SelStart(), SelStart() + SelLength(), bytes, kind);
}

void TMemo::replace(qsizetype from, qsizetype to, const QByteArray& bytes, MemoUndo::Kind kind)
{
    // Read back, each line break is two characters.
    const qsizetype grows = bytes.size() + bytes.count('\n') - (to - from);
    if (m_text.size() + m_text.lineCount() - 1 + grows > Capacity) {
        QApplication::beep();
        return;
    }
    MemoUndo::Step step;
    step.position = from;
    step.removed = m_text.mid(from, to - from);
    step.inserted = bytes;
    step.anchorBefore = m_anchor;
    step.caretBefore = m_caret;
    step.kind = kind;
    m_undo.record(std::move(step));
    apply(from, to - from, bytes);
    moveCaret(from + bytes.size(), false);
}

void TMemo::apply(qsizetype position, qsizetype removed, const QByteArray& inserted)
{
    const bool listening = accessibility::listening();
    const QString removedText = listening ? codepage::toUnicode(m_text.mid(position, removed)) : QString();
    m_widths.update(m_text, m_text.replace(position, removed, inserted));
    if (listening)
        accessibility::textReplaced(this, position, removedText, codepage::toUnicode(inserted));
    updateScrollBars();
    viewport()->update();
}

void TMemo::moveCaret(qsizetype caret, bool keepAnchor)
{
    m_caret = qBound<qsizetype>(0, caret, m_text.size());
    m_goalX = -1;
    if (!keepAnchor)
        m_anchor = m_caret;
    scrollToCaret();
    restartBlink();
    tellCaret();
    viewport()->update();
}

void TMemo::tellCaret()
{
    accessibility::caretMoved(this, m_toldCaret, m_toldAnchor, m_caret, m_anchor);
    m_toldCaret = m_caret;
    m_toldAnchor = m_anchor;
}

void TMemo::remeasure()
{
    m_advances = std::make_unique<CharAdvances>(font());
    m_lineHeight = qMax(1, QFontMetrics(m_advances->font()).height());
    m_widths.reset(m_text, *m_advances);
    updateScrollBars();
    viewport()->update();
}

void TMemo::restartBlink()
{
    m_blink.restart(this, hasFocus());
}

void TMemo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_dragScroll.timerId()) {
        // A step of the drag held outside: the pointer is as far out as it
        // was, and the view has moved since, so the selection goes on.
        dragTo(m_dragPoint);
        return;
    }
    if (!m_blink.turn(event->timerId()))
        return QAbstractScrollArea::timerEvent(event);
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
}

void TMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TMemo::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        remeasure();
}

void TMemo::focusInEvent(QFocusEvent* event)
{
    m_selectionShown = true;
    restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event)
{
    // While the context menu is open the editor still owns the focus: its
    // selection stays visible for the entry that will replace it.
    if (event->reason() != Qt::PopupFocusReason)
        m_selectionShown = false;
    m_blink.stop();
    m_dragScroll.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TMemo::hideEvent(QHideEvent* event)
{
    m_dragScroll.stop();
    QAbstractScrollArea::hideEvent(event);
}

void TMemo::updateScrollBars()
{
    const int lines = visibleLines();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, qMax(0, m_text.lineCount() - lines));
    vertical->setPageStep(lines);
    vertical->setSingleStep(1);

    // The widest line's end, with the caret after it, just fits at the end.
    const double reach = ContentMargin + m_widths.widest(m_text) + m_caretWidth - viewport()->width();
    const double pixels = std::max(0.0, std::ceil(reach));
    m_horizontalUnit = 1;
    while (pixels / m_horizontalUnit > double(1 << 30))
        m_horizontalUnit *= 2;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, int(std::ceil(pixels / m_horizontalUnit)));
    horizontal->setPageStep(qMax(1, viewport()->width() / m_horizontalUnit));
    horizontal->setSingleStep(qMax(1, 20 / m_horizontalUnit));
}

void TMemo::scrollToCaret()
{
    const int line = m_text.lineOf(m_caret);
    QScrollBar* vertical = verticalScrollBar();
    if (line < vertical->value())
        vertical->setValue(line);
    else if (line >= vertical->value() + visibleLines())
        vertical->setValue(line - visibleLines() + 1);

    const double left = ContentMargin + caretX();   // in the content, from its left edge
    const double offset = horizontalOffset();
    QScrollBar* horizontal = horizontalScrollBar();
    if (left - ContentMargin < offset)
        horizontal->setValue(int(std::floor((left - ContentMargin) / m_horizontalUnit)));
    else if (left + m_caretWidth - offset > viewport()->width())
        horizontal->setValue(int(std::ceil((left + m_caretWidth - viewport()->width()) / m_horizontalUnit)));
}
