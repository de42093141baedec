#include "inputgate.h"

#include "heldinput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

// What the user does to the program rather than what happens to its window.
// ShortcutOverride is not: it only asks the focused control whether it takes
// a key itself, and the key's own event follows.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool isEscape(QEvent* event)
{
    return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
           && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

// The control a drag over receiver at pos would drop on: the one under it
// that takes drops, or an ancestor that does, as the window finds it.
QWidget* dropTarget(QObject* receiver, QPoint pos)
{
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                widget = top->childAt(pos) ? top->childAt(pos) : top;
    }
    while (widget && !widget->acceptDrops() && !widget->isWindow())
        widget = widget->parentWidget();
    return widget && widget->acceptDrops() ? widget : nullptr;
}

// A window the user can ask to close: the program's windows and dialogs, not
// a tooltip or a menu closing itself.
bool closableByUser(QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->isWindow()
           && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog);
}

}  // namespace

InputGate::InputGate()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

InputGate::~InputGate()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void InputGate::pumpEvents()
{
    if (m_pumping || !QCoreApplication::instance())
        return;
    m_pumping = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumping = false;
}

void InputGate::releaseHeld()
{
    m_stopAsked = false;
    m_letGoAsked = false;
    if (m_held)
        m_held->deliverWhenBack();
    m_held = nullptr;
}

HeldInput& InputGate::held()
{
    // A child of the gate, which lives as long as the program: input still
    // held when the program ends goes with it.
    if (!m_held)
        m_held = new HeldInput(this);
    return *m_held;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_pumping)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
        if (!closableByUser(watched))
            return false;
        held().holdClose(static_cast<QWidget*>(watched));
        event->ignore();
        return true;
    }
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop)
        return answerDrag(watched, event);
    if (!isInput(type))
        return false;
    if (isEscape(event)) {
        if (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            m_letGoAsked = m_stopAsked;
            m_stopAsked = true;
        }
        return true;
    }
    // An event from the window system comes to its window first, and the
    // control's own event is made from that one: held at the window, it is
    // made again when it is handed back, for the control that is then under
    // the mouse or has the focus. Input sent to a control directly is held
    // for that control.
    held().hold(watched, *event);
    return true;
}

bool InputGate::answerDrag(QObject* receiver, QEvent* event)
{
    // A drag that passes over the window is told whether it may drop there,
    // as a copy, so that its source keeps what it dragged; the drop itself
    // is held with a copy of the dragged data.
    if (event->type() == QEvent::DragLeave)
        return true;
    auto* drag = static_cast<QDropEvent*>(event);
    if (!dropTarget(receiver, drag->position().toPoint())) {
        drag->ignore();
        return true;
    }
    const Qt::DropAction action = drag->possibleActions() & Qt::CopyAction ? Qt::CopyAction : drag->proposedAction();
    drag->setDropAction(action);
    drag->accept();
    if (event->type() == QEvent::Drop)
        held().holdDrop(receiver, *drag, action);
    return true;
}
