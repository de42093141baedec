/*
 * Keeps replacements in one list split by m_done: steps before it can be undone, those from it on
 * redone. record cuts off the undone part first, so join sees the last step done; m_open tells
 * whether that step may still grow.
 */
#include "memoundo.h"

bool MemoUndo::join(Step& last, const Step& step) const
{
    if (!m_open || last.kind != step.kind)
        return false;
    switch (step.kind) {
    case Kind::Typing:
        if (!step.removed.isEmpty() || last.position + last.inserted.size() != step.position)
            return false;
        last.inserted += step.inserted;
        return true;
    case Kind::Backspace:
        if (step.position + step.removed.size() != last.position)
            return false;
        // Backspaces run to the left: taking "c" at 2 and then "b" at 1 gives "bc" at position 1.
        last.removed.prepend(step.removed);
        last.position = step.position;
        return true;
    case Kind::Delete:
        if (step.position != last.position)
            return false;
        last.removed += step.removed;
        return true;
    case Kind::Other:
        return false;
    }
    return false;
}

void MemoUndo::record(Step step)
{
    m_steps.resize(m_done);
    if (!m_steps.empty() && join(m_steps.back(), step))
        return;
    m_open = step.kind != Kind::Other;
    m_steps.push_back(std::move(step));
    m_done = m_steps.size();
}

const MemoUndo::Step* MemoUndo::undo()
{
    m_open = false;
    // The step stays in the list for redo; the pointer holds only until the list changes.
    return m_done > 0 ? &m_steps[--m_done] : nullptr;
}

const MemoUndo::Step* MemoUndo::redo()
{
    m_open = false;
    return m_done < m_steps.size() ? &m_steps[m_done++] : nullptr;
}

void MemoUndo::clear()
{
    m_steps.clear();
    m_done = 0;
    m_open = false;
}
