#include "heldinput.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Whether the window of receiver is still on the screen: the window system
// sends nothing to a hidden one. Other receivers (shortcuts) always are.
bool shown(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window()->isVisible();
    if (auto* window = qobject_cast<QWindow*>(receiver))
        return window->isVisible();
    return true;
}

std::unique_ptr<QMimeData> copyOf(const QMimeData* data)
{
    auto copy = std::make_unique<QMimeData>();
    if (data)
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
    return copy;
}

// Sent to the held input by the loop of a box or dialog that a delivery
// opened: the events after that one go on inside it.
const QEvent::Type kGoOn = QEvent::Type(QEvent::registerEventType());

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod
           || type == QEvent::Shortcut;
}

// The menu, box or dialog that takes the keyboard and mouse now, if any.
QWidget* inputOwner()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

// Where a key that came to a window goes now: to the menu, box or dialog that
// an event before it opened, as the window system would have sent it there
// had the window taken that event when it came.
QObject* keyReceiver(QObject* receiver)
{
    QWidget* owner = inputOwner();
    if (!owner || !qobject_cast<QWindow*>(receiver) || !owner->windowHandle())
        return receiver;
    return owner->windowHandle();
}

// A box or dialog that an event before this one opened takes the keyboard, as
// the window system gives it to a new one before the user's next key comes:
// what was typed for it reaches the control that has its focus, and a
// completer's popup there takes the keys as it does from a user.
void takeKeyboard()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && QApplication::activeWindow() != modal)
        QApplication::setActiveWindow(modal);
}

// The program's window that receiver (a window or a control) belongs to.
QWidget* windowOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    if (auto* window = qobject_cast<QWindow*>(receiver))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
    return nullptr;
}

// Whether a menu, box or dialog keeps receiver's window from its user, as it
// keeps it from the window system: a close or a drop there is lost.
bool blocked(QObject* receiver)
{
    QWidget* owner = inputOwner();
    QWidget* window = windowOf(receiver);
    return owner && window && owner->window() != window;
}

// A copy of the event sent in: straight to the application's notify, as Qt
// hands the window system's events on, so the copy keeps its mark of coming
// from the user.
void send(QObject* receiver, QEvent* event)
{
    QCoreApplication::instance()->notify(receiver, event);
}

}  // namespace

HeldInput::Held HeldInput::heldCopy(QObject* receiver, const QEvent& event)
{
    Held held{receiver, std::unique_ptr<QEvent>(event.clone()), nullptr, Qt::IgnoreAction, {}, {}, {}};
    if (event.type() != QEvent::Wheel && !dynamic_cast<const QMouseEvent*>(&event))
        return held;
    const auto& point = static_cast<const QSinglePointEvent&>(event);
    held.position = point.position();
    held.scenePosition = point.scenePosition();
    held.globalPosition = point.globalPosition();
    return held;
}

void HeldInput::hold(QObject* receiver, const QEvent& event)
{
    if (event.type() == QEvent::MouseMove && !m_held.empty()) {
        Held& last = m_held.back();
        if (last.receiver == receiver && last.event && last.event->type() == QEvent::MouseMove
            && static_cast<const QMouseEvent&>(*last.event).buttons() == static_cast<const QMouseEvent&>(event).buttons()) {
            last = heldCopy(receiver, event);
            return;
        }
    }
    m_held.push_back(heldCopy(receiver, event));
}

void HeldInput::holdDrop(QObject* receiver, const QDropEvent& drop, Qt::DropAction action)
{
    m_held.push_back({receiver, std::unique_ptr<QEvent>(drop.clone()), copyOf(drop.mimeData()), action, {}, {}, {}});
}

void HeldInput::holdClose(QWidget* window)
{
    m_held.push_back({window, nullptr, nullptr, Qt::IgnoreAction, {}, {}, {}});
}

bool HeldInput::event(QEvent* event)
{
    if (event->type() == kGoOn) {
        m_goOnPosted = false;
        deliverRest();
        return true;
    }
    if (event->type() == QEvent::DeferredDelete)
        deliverRest();
    return QObject::event(event);
}

void HeldInput::deliverRest()
{
    // One at a time, in order. Should an event open a box or dialog, its loop
    // takes the note posted here and hands the rest on to it from inside; what
    // a delivery starts (a run) holds input of its own, which another object
    // hands back after these.
    while (m_next < m_held.size()) {
        Held& held = m_held[m_next++];
        if (m_next < m_held.size() && !m_goOnPosted) {
            m_goOnPosted = true;
            QCoreApplication::postEvent(this, new QEvent(kGoOn));
        }
        deliver(held);
    }
}

void HeldInput::deliver(Held& held)
{
    if (held.event && isKey(held.event->type())) {
        takeKeyboard();
        held.receiver = keyReceiver(held.receiver);
    }
    if (!held.receiver || !shown(held.receiver))
        return;
    if (!held.event) {
        if (!blocked(held.receiver))
            static_cast<QWidget*>(held.receiver.data())->close();
    } else if (held.dropped) {
        if (!blocked(held.receiver))
            deliverDrop(held.receiver, static_cast<const QDropEvent&>(*held.event), held.dropped.get(), held.action);
    } else {
        placeAsHeld(held);
        send(held.receiver, held.event.get());
    }
}

void HeldInput::placeAsHeld(Held& held)
{
    // An event made now, where the held one was, gives the copy a point of
    // its own; it is made as the window system's event would be made now.
    if (auto* mouse = dynamic_cast<QMouseEvent*>(held.event.get())) {
        const QMouseEvent placed(mouse->type(), held.position, held.scenePosition, held.globalPosition, mouse->button(),
                                 mouse->buttons(), mouse->modifiers(), mouse->source(), mouse->pointingDevice());
        mouse->point(0) = placed.points().first();
        mouse->setTimestamp(mouse->timestamp());
    } else if (held.event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(held.event.get());
        const QWheelEvent placed(held.position, held.globalPosition, wheel->pixelDelta(), wheel->angleDelta(),
                                 wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                 wheel->source(), wheel->pointingDevice());
        wheel->point(0) = placed.points().first();
        wheel->setTimestamp(wheel->timestamp());
    }
}

void HeldInput::deliverDrop(QObject* receiver, const QDropEvent& drop, const QMimeData* data, Qt::DropAction action)
{
    // The drop is made where the drag is taken, as a drag over the window
    // does, with the action its source was given.
    const QPoint pos = drop.position().toPoint();
    const Qt::DropActions actions = action;
    QDragEnterEvent enter(pos, actions, data, drop.buttons(), drop.modifiers());
    enter.setDropAction(action);
    send(receiver, &enter);
    QPointer<QObject> target = receiver;
    if (target && enter.isAccepted()) {
        QDragMoveEvent move(pos, actions, data, drop.buttons(), drop.modifiers());
        move.setDropAction(action);
        send(receiver, &move);
        if (target && move.isAccepted()) {
            QDropEvent dropped(pos, actions, data, drop.buttons(), drop.modifiers());
            dropped.setDropAction(action);
            send(receiver, &dropped);
            return;
        }
    }
    if (target) {
        QDragLeaveEvent leave;
        send(receiver, &leave);
    }
}
