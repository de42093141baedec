#include "messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

namespace {

MessageBoxInterceptor& interceptor()
{
    static MessageBoxInterceptor instance;
    return instance;
}

// Texts handed to the box may separate lines with CR LF, LF CR or a lone CR
// as well as LF; the label and the clipboard get plain line feeds.
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

StandardMessageBox::StandardMessageBox(const MessageBoxRequest& request)
    : QMessageBox(request.icon, request.caption, withLineFeeds(request.text), request.buttons, request.owner,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setTextFormat(Qt::PlainText);
    // Like the desktop's standard box: plain captioned buttons, and a title
    // bar with nothing but the close box.
    for (QAbstractButton* button : buttons())
        button->setIcon(QIcon());
}

QString StandardMessageBox::copyText() const
{
    const QString dashes = QStringLiteral("---------------------------\n");
    QString copy = dashes + windowTitle() + u'\n' + dashes + text() + u'\n' + dashes;
    for (const QAbstractButton* button : buttons())
        copy += QString(button->text()).remove(u'&') + QStringLiteral("   ");
    return copy + u'\n' + dashes;
}

void StandardMessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(copyText());
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void SetMessageBoxInterceptor(MessageBoxInterceptor i)
{
    interceptor() = std::move(i);
}

void ShowMessageBox(const MessageBoxRequest& request)
{
    if (interceptor()) {
        interceptor()(request);
        return;
    }
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();

    StandardMessageBox box(request);
    box.setWindowModality(Qt::ApplicationModal);
    // A box the application owns stands over the window that was active, on
    // that window's monitor, and the window manager keeps it above it.
    if (!request.owner && active && active->windowHandle()) {
        box.winId();
        box.windowHandle()->setTransientParent(active->windowHandle());
    }
    box.exec();

    if (active) {
        active->activateWindow();
        if (focus && focus->window() == active)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}
