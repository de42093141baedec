// The caret's blink in the program's own text views: shown at once after
// every move or edit, then on and off at the desktop's flash time while the
// view has the focus.
#pragma once

#include <QApplication>
#include <QBasicTimer>

class CaretBlink {
public:
    bool shown() const { return m_shown; }

    // Shows the caret now and blinks it from here on while focused; view
    // gets the blink's timer events.
    void restart(QObject* view, bool focused)
    {
        m_shown = true;
        const int flash = QApplication::cursorFlashTime();
        if (focused && flash > 0)
            m_timer.start(flash / 2, view);
        else
            m_timer.stop();
    }

    // Hides the caret and stops the blink (the focus went).
    void stop()
    {
        m_timer.stop();
        m_shown = false;
    }

    // Whether timerId is the blink's; if so the caret's phase has turned.
    bool turn(int timerId)
    {
        if (timerId != m_timer.timerId())
            return false;
        m_shown = !m_shown;
        return true;
    }

private:
    QBasicTimer m_timer;
    bool m_shown = false;
};
