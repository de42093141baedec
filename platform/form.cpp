#include "form.h"

#include "dispatch.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWindow>

TForm::TForm() : m_client(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(m_client);
    m_client->setAutoFillBackground(true);
    m_client->setBackgroundRole(QPalette::Button);
}

void TForm::SetOuterBounds(const QRect& bounds)
{
    m_outerBounds = bounds;
    m_outerApplied = false;
    applyOuterBounds();
}

void TForm::applyOuterBounds()
{
    if (m_outerBounds.isNull())
        return;
    QMargins frame;
    if (windowHandle() && isVisible())
        frame = windowHandle()->frameMargins();
    // move() places the outer frame; resize() sizes the client area.
    move(m_outerBounds.topLeft());
    resize(m_outerBounds.width() - frame.left() - frame.right(),
           m_outerBounds.height() - frame.top() - frame.bottom());
    m_outerApplied = isVisible();
}

int TForm::OuterWidth() const
{
    QMargins frame;
    if (windowHandle())
        frame = windowHandle()->frameMargins();
    const int client = isMinimized() ? normalGeometry().width() : width();
    return (client > 0 ? client : width()) + frame.left() + frame.right();
}

void TForm::EndLoading()
{
    m_loading = false;
    fitClientToControls();
}

void TForm::fitClientToControls()
{
    QRect extent;
    for (QObject* child : m_client->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            extent |= w->geometry();
    const QSize area = maximumViewportSize();
    m_client->resize(qMax(extent.right() + 1, area.width()), qMax(extent.bottom() + 1, area.height()));
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (m_loading)
        return;
    if (OnResize)
        Dispatch([this] { OnResize(this); });
    fitClientToControls();
}

void TForm::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (!m_outerApplied)
        applyOuterBounds();
}

bool TForm::event(QEvent* event)
{
    // The frame margins become known only once the window manager has framed
    // the window; the outer size is then applied again.
    if (event->type() == QEvent::PlatformSurface || event->type() == QEvent::WindowActivate) {
        if (!m_outerApplied && isVisible())
            applyOuterBounds();
    }
    return QScrollArea::event(event);
}
