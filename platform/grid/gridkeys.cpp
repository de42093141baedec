#include "gridkeys.h"

#include <QKeyEvent>

namespace gridkeys {

namespace {

// Tab stays in the grid; Ctrl+Tab is the way on to the next control, and in
// the editor it is the line edit's to pass on.
Action tabAction(const QKeyEvent& key, Qt::KeyboardModifiers mods, Target target)
{
    const bool forward = key.key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
    if (!(mods & Qt::ControlModifier))
        return forward ? Action::NextCell : Action::PreviousCell;
    if (target == Target::Editor)
        return Action::None;
    return forward ? Action::NextControl : Action::PreviousControl;
}

// Keys whose meaning differs between the grid and the editor: without Ctrl,
// Home, End and the arrows across move along the text in the editor.
Action targetAction(int key, Qt::KeyboardModifiers mods, Target target)
{
    const bool grid = target == Target::Grid;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Home:
        return ctrl ? Action::FirstRow : grid ? Action::Home : Action::None;
    case Qt::Key_End:
        return ctrl ? Action::LastRow : grid ? Action::End : Action::None;
    case Qt::Key_Left:
        return grid ? Action::PreviousColumn : Action::None;
    case Qt::Key_Right:
        return grid ? Action::NextColumn : Action::None;
    case Qt::Key_Escape:
        return grid ? Action::None : Action::CloseEditor;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return grid ? Action::OpenEditor : Action::CloseEditor;
    case Qt::Key_F2:
        return grid ? Action::OpenEditor : Action::None;
    // The editor's own copy keys stay the editor's.
    case Qt::Key_C:
        if (!ctrl || !grid)
            return Action::None;
        return shift ? Action::CopyResult : Action::CopyCell;
    case Qt::Key_Insert:
        if (ctrl && !shift)
            return grid ? Action::CopyCell : Action::None;
        return grid ? Action::Nothing : Action::None;
    case Qt::Key_Delete:
        return grid ? Action::Nothing : Action::None;
    default:
        return Action::None;
    }
}

}  // namespace

Action actionOf(const QKeyEvent& key, Target target)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Up:
        return Action::PreviousRow;
    case Qt::Key_Down:
        return Action::NextRow;
    case Qt::Key_PageUp:
        return Action::PreviousPage;
    case Qt::Key_PageDown:
        return Action::NextPage;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return tabAction(key, mods, target);
    default:
        break;
    }
    const Action action = targetAction(key.key(), mods, target);
    if (action != Action::None)
        return action;
    if (!typedChar(key).isNull() && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
        return Action::TypeChar;
    return Action::None;
}

QChar typedChar(const QKeyEvent& key)
{
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint() ? text.at(0) : QChar();
}

}  // namespace gridkeys
