// The in-place editor's accessible face: the members of
// EditorAccessible<GridCellEditor> (platform/textview/accessibletext.h), whose
// factory the in-place editor installs when it is built (gridcelleditor.cpp).
#include "gridcelleditor.h"

#include "platform/textview/accessibletext.h"

#include <algorithm>
#include <cmath>

// The grid's in-place editor: one line, read-only.

template <>
EditorAccessible<GridCellEditor>::EditorAccessible(GridCellEditor* editor)
    : TextAccessible(editor, QAccessible::EditableText)
{
}

template <>
QAccessible::State EditorAccessible<GridCellEditor>::state() const
{
    QAccessible::State state = TextAccessible::state();
    state.readOnly = true;
    state.selectableText = true;
    return state;
}

template <>
qsizetype EditorAccessible<GridCellEditor>::length() const
{
    return editor()->m_source->size();
}

template <>
QString EditorAccessible<GridCellEditor>::textBetween(qsizetype from, qsizetype to) const
{
    return editor()->m_source->mid(from, to - from);
}

template <>
qsizetype EditorAccessible<GridCellEditor>::caret() const
{
    return editor()->m_caret;
}

template <>
qsizetype EditorAccessible<GridCellEditor>::anchor() const
{
    return editor()->m_anchor;
}

template <>
void EditorAccessible<GridCellEditor>::select(qsizetype anchor, qsizetype caret)
{
    GridCellEditor* e = editor();
    e->m_anchor = std::clamp(anchor, qsizetype(0), e->m_source->size());
    e->moveCaret(caret, true);
}

template <>
std::pair<qsizetype, qsizetype> EditorAccessible<GridCellEditor>::lineAround(qsizetype) const
{
    return {0, length()};
}

template <>
QRect EditorAccessible<GridCellEditor>::characterRectInWidget(qsizetype position) const
{
    const GridCellEditor* e = editor();
    // Only characters in view have a place.
    if (position < e->m_first || position > e->m_first + e->mostShown())
        return QRect();
    const double left = e->textLeft() + e->textWidth(e->m_first, position);
    const double right = position < e->m_source->size() ? e->textLeft() + e->textWidth(e->m_first, position + 1)
                                                        : left + 1;
    if (left > e->width())
        return QRect();
    return QRect(int(std::floor(left)), 0, qMax(1, int(std::ceil(right - left))), e->height());
}

template <>
qsizetype EditorAccessible<GridCellEditor>::positionAtWidgetPoint(const QPoint& point) const
{
    return editor()->positionAt(point.x());
}

template <>
void EditorAccessible<GridCellEditor>::scrollTo(qsizetype position)
{
    GridCellEditor* e = editor();
    if (position < e->m_first || position > e->m_first + e->mostShown() / 2) {
        e->m_first = position;
        e->update();
    }
}
