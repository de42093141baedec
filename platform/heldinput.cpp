#include "heldinput.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMouseEvent>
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

// A copy of the event sent in: straight to the application's notify, as Qt
// hands the window system's events on, so the copy keeps its mark of coming
// from the user.
void send(QObject* receiver, QEvent* event)
{
    QCoreApplication::instance()->notify(receiver, event);
}

}  // namespace

void HeldInput::hold(QObject* receiver, const QEvent& event)
{
    if (event.type() == QEvent::MouseMove && !m_held.empty()) {
        Held& last = m_held.back();
        if (last.receiver == receiver && last.event && last.event->type() == QEvent::MouseMove
            && static_cast<const QMouseEvent&>(*last.event).buttons() == static_cast<const QMouseEvent&>(event).buttons()) {
            last.event.reset(event.clone());
            return;
        }
    }
    m_held.push_back({receiver, std::unique_ptr<QEvent>(event.clone()), nullptr, Qt::IgnoreAction});
}

void HeldInput::holdDrop(QObject* receiver, const QDropEvent& drop, Qt::DropAction action)
{
    m_held.push_back({receiver, std::unique_ptr<QEvent>(drop.clone()), copyOf(drop.mimeData()), action});
}

void HeldInput::holdClose(QWidget* window)
{
    m_held.push_back({window, nullptr, nullptr, Qt::IgnoreAction});
}

bool HeldInput::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete)
        deliver();
    return QObject::event(event);
}

void HeldInput::deliver()
{
    // What a delivery starts (a run, a box) may hold input of its own, which
    // another object hands back after these.
    for (Held& held : m_held) {
        if (!held.receiver || !shown(held.receiver))
            continue;
        if (!held.event)
            static_cast<QWidget*>(held.receiver.data())->close();
        else if (held.dropped)
            deliverDrop(held.receiver, static_cast<const QDropEvent&>(*held.event), held.dropped.get(), held.action);
        else
            send(held.receiver, held.event.get());
    }
    m_held.clear();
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
