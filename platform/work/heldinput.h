// Input that came in while the program worked inside an event handler, held
// and handed back in its order once the work has ended: keys, clicks, wheel
// turns, drops and closes of windows, as if the window had taken each event
// when it came and the work had not been there. Each event goes back to the
// window or control it was sent to, marked as it was (an event from the
// window system stays one, so a click still moves the focus), where the mouse
// was when it came; a window hidden since gets none. Events are handed back
// one at a time: when one opens a box, dialog or menu, those after it reach
// that (keys typed for it go to it, as to a window just made active; clicks on the windows it blocks are lost,
// as the window system drops them).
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
        // Where a click or wheel turn was, read as it came: a copy of the
        // event shares its point with the device's live one, which the
        // events after it move.
        QPointF position, scenePosition, globalPosition;
    };

    static Held heldCopy(QObject* receiver, const QEvent& event);
    void deliverRest();
    static void deliver(Held& held);
    static void placeAsHeld(Held& held);
    static void deliverDrop(QObject* receiver, const QDropEvent& drop, const QMimeData* data, Qt::DropAction action);

    std::vector<Held> m_held;
    size_t m_next = 0;           // the first event not yet handed back
    bool m_goOnPosted = false;   // a loop that starts will hand on the rest
};
