// The program's hints. A control's hint shows after the mouse has rested on it
// for HintPause, disappears after HintHidePause or as soon as the mouse leaves
// the control, and shows at once when the mouse moves straight on to another
// control while hints are awake. The window's bare background has no hint.
#pragma once

#include <QBasicTimer>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>

constexpr int HintPause = 500;       // ms of rest before a hint shows
constexpr int HintHidePause = 2500;  // ms a hint stays up

// Qt's timing of help requests, set through the style: the first after
// HintPause, then at once for as long as a hint was shown recently.
class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr, QStyleHintReturn* returnData = nullptr) const override;
};

// Answers Qt's help requests with the control's hint in a small window of the
// tooltip colours, shown once per visit of the mouse to the control: moving
// about on the control neither keeps the hint up nor brings it back.
class HintWatcher : public QObject {
    Q_OBJECT
public:
    HintWatcher();
    ~HintWatcher() override;

    // The hint now on screen, empty when none is.
    QString shownHint() const;
    QWidget* hintWindow() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void show(QWidget* control, const QPoint& globalPos);
    void hide();

    QLabel* m_window;
    QPointer<QWidget> m_control;  // the control the mouse is visiting, once hinted
    QBasicTimer m_hideTimer;
};
