#include "gridcelleditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <limits>

GridCellEditor::GridCellEditor(QWidget* parent) : QLineEdit(parent)
{
    // Read-only keeps selection, copying and the context menu's Copy and
    // Select All, and refuses typing, Backspace, Delete, cut and paste.
    setReadOnly(true);
    // A line edit keeps only 32,767 characters by default; the cell's whole
    // value must be there to select and copy.
    setMaxLength(std::numeric_limits<int>::max());
    setFrame(false);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void GridCellEditor::RefuseChar(QChar c)
{
    const bool beep = takesChar && !takesChar(c);
    if (beep)
        QApplication::beep();
    emit charRefused(c, beep);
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
    return QLineEdit::event(event);
}

void GridCellEditor::keyPressEvent(QKeyEvent* event)
{
    const gridkeys::Action action = gridkeys::actionOf(*event, gridkeys::Target::Editor);
    if (action == gridkeys::Action::None)
        return QLineEdit::keyPressEvent(event);
    emit keyAction(action, gridkeys::typedChar(*event));
    event->accept();
}
