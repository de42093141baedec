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
    // Tab belongs to the grid, not to the window's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(key->modifiers() & Qt::ControlModifier)) {
            emit gridKey(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void GridCellEditor::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit closeRequested();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        emit gridKey(event);
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (mods & Qt::ControlModifier) {
            emit gridKey(event);
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        RefuseChar(text.at(0));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
