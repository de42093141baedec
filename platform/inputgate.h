// Lets the window paint while the program works inside an event handler,
// with the user's input kept away from it: keys and clicks that come in
// meanwhile are dropped, not queued (nothing then runs twice or out of
// order); Esc asks for the work to stop; closing a window asks for the work
// to stop, and the close is left for the one who opened the gate to carry
// out once the work has ended.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class InputGate : public QObject {
public:
    InputGate();
    ~InputGate() override;

    // Processes the events that have come in (painting, resizing, timers),
    // with input dropped; returns at once when called from inside itself.
    void pumpEvents();

    bool stopAsked() const { return m_stopAsked; }
    // The window the user asked to close while the gate was pumping; null
    // when none was.
    QWidget* closeAsked() const { return m_closeAsked; }
    // Forgets the stop and the close asked for: the work has ended.
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_pumping = false;
    bool m_stopAsked = false;
    QPointer<QWidget> m_closeAsked;
};
