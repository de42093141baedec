#include "messagebox.h"

#include <QApplication>
#include <QPointer>

namespace {
MessageBoxInterceptor& interceptor()
{
    static MessageBoxInterceptor instance;
    return instance;
}
}  // namespace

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
    // QMessageBox already copies caption, text and buttons between dashed
    // lines on Ctrl+C, as the desktop's standard box does.
    QMessageBox box(request.icon, request.caption, request.text, QMessageBox::Ok, request.owner);
    box.setWindowModality(request.owner ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<QWidget> focus = QApplication::focusWidget();
    QPointer<QWidget> active = QApplication::activeWindow();
    box.exec();
    if (active)
        active->activateWindow();
    if (focus)
        focus->setFocus();
}
