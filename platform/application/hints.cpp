/*
 * Answers Qt's tooltip events with a label of its own instead of Qt's tooltip window. The style
 * sets how soon Qt sends those events; the watcher's event filter catches them, and show() fills,
 * places and times the label. m_control remembers the control last hinted and stays set after the
 * label hides, so a further request from it shows nothing until the mouse has left it or the
 * program is deactivated.
 */
#include "hints.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QStyleOption>
#include <QStylePainter>
#include <QToolTip>

namespace {

// A label drawn as the style draws its tooltips.
class HintLabel : public QLabel {
public:
    HintLabel() : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget)
    {
        setObjectName(QStringLiteral("velmora_hint"));
        // The label comes up without activating, so the window being worked in keeps the keyboard.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setTextFormat(Qt::PlainText);
        // One pixel more than the style's tooltip frame, so the text stays clear of the border
        // that paintEvent draws.
        setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
        setFrameStyle(QFrame::NoFrame);
        setAlignment(Qt::AlignLeft);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStylePainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        painter.drawPrimitive(QStyle::PE_PanelTipLabel, frame);
        // Two painters may not be active on one widget, so this one ends before QLabel opens its
        // own to draw the text over the panel.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

int HintStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return HintPause;
    if (hint == SH_ToolTip_FallAsleepDelay)
        return HintHidePause;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

HintWatcher::HintWatcher() : m_window(new HintLabel)
{
}

HintWatcher::~HintWatcher()
{
    // The label was created without a parent, so nothing else deletes it.
    delete m_window;
}

QString HintWatcher::shownHint() const
{
    return m_window->isVisible() ? m_window->text() : QString();
}

void HintWatcher::show(QWidget* control, const QPoint& globalPos)
{
    m_control = control;
    m_window->setText(control->toolTip());
    // The size must fit the new text before the bounds below are computed from it.
    m_window->adjustSize();
    // Below and right of the mouse pointer, kept on its screen.
    QRect bounds(globalPos + QPoint(2, 16), m_window->size());
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // With the pointer at x 1900 on an area 0 to 1919, a label 100 wide would span 1902 to
        // 2001; it moves to 1820 to 1919.
        if (bounds.right() > area.right())
            bounds.moveRight(area.right());
        // At the bottom edge the label goes above the pointer, not merely up, or it would lie
        // under the mouse.
        if (bounds.bottom() > area.bottom())
            bounds.moveBottom(globalPos.y() - 4);
        // Applied last so that the left edge wins: a label wider than the screen still shows the
        // start of its text.
        bounds.moveLeft(qMax(bounds.left(), area.left()));
    }
    m_window->move(bounds.topLeft());
    m_window->show();
    m_window->raise();
    m_hideTimer.start(HintHidePause, this);
}

void HintWatcher::hide()
{
    m_hideTimer.stop();
    m_window->hide();
}

void HintWatcher::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_hideTimer.timerId())
        hide();
}

bool HintWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* control = qobject_cast<QWidget*>(watched);
        // Without a hint of its own the request goes on to the parent; the
        // window's background ends it with no hint at all.
        if (!control || control->toolTip().isEmpty())
            return false;
        // A repeated request from the same control is still consumed below, so Qt's own tooltip
        // does not appear in place of the expired hint.
        if (control != m_control)
            show(control, static_cast<QHelpEvent*>(event)->globalPos());
        event->accept();
        return true;
    }
    case QEvent::Leave:
        if (watched == m_control) {
            hide();
            m_control = nullptr;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // m_control is kept, so the hint does not return during this visit. The event itself goes
        // on to its receiver, as the filter returns false.
        if (watched->isWidgetType() && m_window->isVisible())
            hide();
        break;
    case QEvent::ApplicationDeactivate:
        hide();
        m_control = nullptr;
        break;
    default:
        break;
    }
    return false;
}
