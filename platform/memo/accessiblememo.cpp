// The statement editor's accessible face: the members of
// EditorAccessible<TMemo> (platform/textview/accessibletext.h), whose factory
// the memo installs when it is built (memo.cpp).
#include "memo.h"

#include "core/codepage.h"
#include "platform/textview/accessibletext.h"

#include <QScrollBar>

#include <cmath>

// The statement editor's face.

template <>
EditorAccessible<TMemo>::EditorAccessible(TMemo* memo) : TextAccessible(memo, QAccessible::EditableText)
{
}

template <>
QAccessible::State EditorAccessible<TMemo>::state() const
{
    QAccessible::State state = TextAccessible::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

template <>
qsizetype EditorAccessible<TMemo>::length() const
{
    return editor()->m_text.size();
}

template <>
QString EditorAccessible<TMemo>::textBetween(qsizetype from, qsizetype to) const
{
    return codepage::toUnicode(editor()->m_text.mid(from, to - from));
}

template <>
qsizetype EditorAccessible<TMemo>::caret() const
{
    return editor()->CaretPos();
}

template <>
qsizetype EditorAccessible<TMemo>::anchor() const
{
    return editor()->AnchorPos();
}

template <>
void EditorAccessible<TMemo>::select(qsizetype anchor, qsizetype caret)
{
    editor()->Select(anchor, caret);
}

template <>
std::pair<qsizetype, qsizetype> EditorAccessible<TMemo>::lineAround(qsizetype position) const
{
    const MemoText& text = editor()->m_text;
    const int line = text.lineOf(position);
    const qsizetype start = text.lineStart(line);
    const qsizetype end = start + text.lineLength(line) + (line + 1 < text.lineCount() ? 1 : 0);
    return {start, end};
}

template <>
QRect EditorAccessible<TMemo>::characterRectInWidget(qsizetype position) const
{
    const TMemo* m = editor();
    const MemoText& text = m->m_text;
    const int line = text.lineOf(position);
    const qsizetype column = position - text.lineStart(line);
    const double left = TMemo::ContentMargin + m->m_widths.x(text, line, column) - m->horizontalOffset();
    const double right = column < text.lineLength(line)
                             ? TMemo::ContentMargin + m->m_widths.x(text, line, column + 1) - m->horizontalOffset()
                             : left + qMax(1, m->m_caretWidth);
    const QRect inViewport(int(std::floor(left)), m->lineTop(line), qMax(1, int(std::ceil(right - left))),
                           m->m_lineHeight);
    return QRect(m->viewport()->mapTo(m, inViewport.topLeft()), inViewport.size());
}

template <>
qsizetype EditorAccessible<TMemo>::positionAtWidgetPoint(const QPoint& point) const
{
    return editor()->positionAt(editor()->viewport()->mapFrom(editor(), point));
}

template <>
void EditorAccessible<TMemo>::scrollTo(qsizetype position)
{
    TMemo* m = editor();
    const MemoText& text = m->m_text;
    const int line = text.lineOf(position);
    QScrollBar* vertical = m->verticalScrollBar();
    if (line < vertical->value() || line >= vertical->value() + m->visibleLines())
        vertical->setValue(line);
    const double x = m->m_widths.x(text, line, position - text.lineStart(line));
    const double shown = m->viewport()->width() - 2 * TMemo::ContentMargin;
    if (x < m->horizontalOffset() || x > m->horizontalOffset() + shown)
        m->horizontalScrollBar()->setValue(int(std::floor(qMax(0.0, x - shown / 2) / m->m_horizontalUnit)));
}
