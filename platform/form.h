// A top-level window whose controls sit at fixed pixel positions on its client
// area. Scroll bars appear by themselves when the client area is smaller than
// the extent of the controls. Sizes given to SetOuterBounds include the window
// manager's frame.
#pragma once

#include "notifyevent.h"

#include <QRect>
#include <QScrollArea>

class TForm : public QScrollArea {
    Q_OBJECT
public:
    TForm();

    // The parent for the form's controls.
    QWidget* Client() const { return m_client; }

    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    QString Caption() const { return windowTitle(); }

    // Position and size of the outer frame; applied again once the window
    // manager's frame is known.
    void SetOuterBounds(const QRect& bounds);
    // Width of the window frame included; the restored width while minimized.
    int OuterWidth() const;

    TNotifyEvent OnResize;

protected:
    // While the design loads, size changes run no resize handler.
    void BeginLoading() { m_loading = true; }
    void EndLoading();

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitClientToControls();
    void applyOuterBounds();

    QWidget* m_client;
    QRect m_outerBounds;
    bool m_loading = false;
    bool m_outerApplied = false;
};
