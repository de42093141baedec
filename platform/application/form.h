// A top-level window whose controls sit at fixed pixel positions on its client
// area. Scroll bars appear by themselves when the client area is smaller than
// the extent of the controls. Bounds given to SetOuterBounds are those of the
// outer frame: the window manager's frame, where there is one, is inside them.
#pragma once

#include "notifyevent.h"

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QRect>
#include <QScrollArea>

class TForm : public QScrollArea, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    TForm();

    // The parent for the form's controls.
    QWidget* Client() const { return m_client; }

    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    QString Caption() const { return windowTitle(); }

    // Position and size of the outer frame. When the window manager's frame
    // becomes known after the window is shown, the client area gives way to it.
    void SetOuterBounds(const QRect& bounds);
    // The width of the window frame included; the width it had before it
    // was minimized while it is minimized.
    int OuterWidth() const;

    // Whether the window has been closed (and not shown again since).
    bool Closed() const { return m_closed; }

    // Whether closing the window ends the program: the application object
    // says so of its main form.
    void setEndsProgram(bool ends) { m_endsProgram = ends; }

    // Runs on every change of the window's size and once when the design has
    // loaded, never while it loads.
    TNotifyEvent OnResize;

    // The design's positions and sizes are pixels for a window font of this
    // text height; a font of another height scales them when loading ends.
    static constexpr int DesignTextHeight = 13;

protected:
    void beginLoading() { m_loading = true; }
    void endLoading();

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    QMargins frameMargins() const;
    void runOnResize();
    void followFrame();
    void scaleControls(int multiplier, int divisor);
    void fitClientToControls();
    void fitFrameIntoOuterSize();
    void focusFirstControl();

    QWidget* m_client;
    QMargins m_frame;           // the frame the client size was set for
    QMargins m_ruleFrame;       // the frame OnResize last measured with
    bool m_placing = true;      // until the window manager's frame is known
    int m_normalOuterWidth = 0; // the outer width when last not minimized
    bool m_loading = false;
    bool m_shown = false;
    bool m_closed = false;
    bool m_endsProgram = false;
};
