// Lets the window paint while the program works inside an event handler,
// with the user's input kept from it: every key, click, wheel turn, drop and
// close of a window that comes in meanwhile is held (HeldInput) and handed
// back in its order once the work has ended, as if the window had taken no
// event at all, so nothing typed is lost and nothing acts during the work.
// Esc instead asks for the work to stop, and is not handed back.
#pragma once

#include <QObject>
#include <QPointer>

class HeldInput;

class InputGate : public QObject {
public:
    InputGate();
    ~InputGate() override;

    // Processes the events that have come in (painting, resizing, timers),
    // with input held; returns at once when called from inside itself.
    void pumpEvents();

    bool stopAsked() const { return m_stopAsked; }
    // Esc pressed again after the stop was asked: the user will not wait for
    // the stop's answer.
    bool letGoAsked() const { return m_letGoAsked; }

    // The work has ended: the input held is handed back once control is back
    // in the event loop where the work began (after a box that says how the
    // work ended has been closed), and the stop asked for is forgotten.
    void releaseHeld();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HeldInput& held();
    bool answerDrag(QObject* receiver, QEvent* event);

    bool m_pumping = false;
    bool m_stopAsked = false;
    bool m_letGoAsked = false;
    QPointer<HeldInput> m_held;   // made at the first input held
};
