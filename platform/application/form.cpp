#include "form.h"

#include "dispatch.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

// The X protocol's PropertyNotify event as it arrives on the wire.
struct PropertyNotifyEvent {
    quint8 responseType;
    quint8 pad;
    quint16 sequence;
    quint32 window;
    quint32 atom;
    quint32 time;
    quint8 state;
};
constexpr quint8 kPropertyNotify = 28;

}  // namespace

TForm::TForm() : m_client(new QWidget)
{
    // The window manager announces its frame in a window property, which
    // reaches no Qt event: OnResize must not keep a width measured with the
    // frame the window had before it was maximized or restored.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installNativeEventFilter(this);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(m_client);
    m_client->setAutoFillBackground(true);
    m_client->setBackgroundRole(QPalette::Button);
}

QMargins TForm::frameMargins() const
{
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

void TForm::SetOuterBounds(const QRect& bounds)
{
    // A window's position is that of its frame; its size that of the client
    // area.
    m_frame = frameMargins();
    move(bounds.topLeft());
    resize(bounds.size().shrunkBy(m_frame));
}

int TForm::OuterWidth() const
{
    if (isMinimized() && m_normalOuterWidth > 0)
        return m_normalOuterWidth;
    const QMargins frame = frameMargins();
    return width() + frame.left() + frame.right();
}

void TForm::endLoading()
{
    const int textHeight = QFontMetrics(font()).height();
    if (textHeight != DesignTextHeight && textHeight > 0)
        scaleControls(textHeight, DesignTextHeight);
    m_loading = false;
    runOnResize();
}

void TForm::scaleControls(int multiplier, int divisor)
{
    const auto scaled = [=](int v) { return (v * multiplier + divisor / 2) / divisor; };
    for (QObject* child : m_client->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow())
            continue;
        // Edges are scaled, not sizes, so adjoining controls stay adjoining.
        const QRect r = control->geometry();
        const int left = scaled(r.left());
        const int top = scaled(r.top());
        control->setGeometry(left, top, scaled(r.left() + r.width()) - left, scaled(r.top() + r.height()) - top);
    }
}

bool TForm::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !windowHandle())
        return false;
    const auto* event = static_cast<const PropertyNotifyEvent*>(message);
    // Qt reads the new frame only after this filter: look once it has.
    if ((event->responseType & 0x7f) == kPropertyNotify && event->window == internalWinId())
        QMetaObject::invokeMethod(this, &TForm::followFrame, Qt::QueuedConnection);
    return false;
}

void TForm::followFrame()
{
    if (isVisible() && !isMinimized() && frameMargins() != m_ruleFrame)
        runOnResize();
}

void TForm::runOnResize()
{
    if (m_loading)
        return;
    m_ruleFrame = frameMargins();
    if (!isMinimized())
        m_normalOuterWidth = OuterWidth();
    if (OnResize)
        Dispatch([this] { OnResize(this); });
    fitClientToControls();
}

void TForm::fitClientToControls()
{
    QRect extent(0, 0, 1, 1);
    for (QObject* child : m_client->children())
        if (auto* control = qobject_cast<QWidget*>(child); control && !control->isWindow())
            extent |= control->geometry();
    const QSize needed(extent.right() + 1, extent.bottom() + 1);
    if (m_client->minimumSize() == needed)
        return;
    m_client->setMinimumSize(needed);
    // The scroll area lays out its client again on a layout request.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

void TForm::fitFrameIntoOuterSize()
{
    if (!m_placing || !windowHandle() || !isVisible() || windowState() != Qt::WindowNoState)
        return;
    const QMargins frame = frameMargins();
    if (frame == m_frame)
        return;
    // Once only: later changes of the frame come with changes of state
    // (maximized, restored) whose sizes are the window manager's.
    m_placing = false;
    const QSize outer = size().grownBy(m_frame);
    m_frame = frame;
    resize(outer.shrunkBy(frame));
}

void TForm::focusFirstControl()
{
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() == this && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

bool TForm::event(QEvent* event)
{
    const bool result = QScrollArea::event(event);
    switch (event->type()) {
    // The window manager's frame becomes known some time after the window is
    // shown, announced by nothing but these.
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
        fitFrameIntoOuterSize();
        followFrame();
        break;
    default:
        break;
    }
    return result;
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    runOnResize();
}

void TForm::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_closed = false;
    if (!m_shown) {
        m_shown = true;
        if (!focusWidget())
            focusFirstControl();
    }
}

void TForm::closeEvent(QCloseEvent* event)
{
    QScrollArea::closeEvent(event);
    m_closed = event->isAccepted();
    // Closing the main window ends the program, whatever else is open.
    if (event->isAccepted() && m_endsProgram)
        QCoreApplication::quit();
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Keys the controls leave alone neither scroll the window nor do
    // anything else.
    event->ignore();
}
