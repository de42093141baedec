// Input that came in while the program worked inside an event handler, held
// and handed back in its order once the work has ended: keys, clicks, wheel
// turns, drops and closes of windows, as if the window had taken no event
// during the work. Each event goes back to the window or control it was sent
// to, marked as it was (an event from the window system stays one, so a
// click still moves the focus); a window hidden since gets none.
#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QDropEvent;

class HeldInput : public QObject {
public:
    using QObject::QObject;

    // A copy of event, to go to receiver (a window or a control). A mouse
    // move replaces one held just before it to the same receiver with the
    // same buttons: only where the mouse went matters.
    void hold(QObject* receiver, const QEvent& event);
    // A drop: it goes back as a drag that enters, moves and drops there. The
    // dragged data is copied, since the drag's own goes with the drag.
    void holdDrop(QObject* receiver, const QDropEvent& drop, Qt::DropAction action);
    // The user asked to close window.
    void holdClose(QWidget* window);

    bool isEmpty() const { return m_held.empty(); }

    // Hands the input back once control is back in the event loop where
    // this is called, not in a loop run inside it (a message box saying how
    // the work ended is closed first), then deletes this object.
    void deliverWhenBack() { deleteLater(); }

protected:
    bool event(QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;       // null for a close
        std::unique_ptr<QMimeData> dropped;  // the data of a drop
        Qt::DropAction action = Qt::IgnoreAction;
    };

    void deliver();
    static void deliverDrop(QObject* receiver, const QDropEvent& drop, const QMimeData* data, Qt::DropAction action);

    std::vector<Held> m_held;
};
