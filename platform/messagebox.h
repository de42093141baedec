// The system message box, as the about box and the exception box use it. Tests
// install an interceptor that receives what would be shown instead of a modal
// box, so no nested loop has to be driven.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

struct MessageBoxRequest {
    QWidget* owner = nullptr;     // nullptr: owned by the application
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows the box modally with a single OK button.
void ShowMessageBox(const MessageBoxRequest& request);

using MessageBoxInterceptor = std::function<void(const MessageBoxRequest&)>;
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);
