// The desktop's standard message box, as the about box and the exception box
// use it. Tests install an interceptor that receives what would be shown, so
// no nested message loop has to be driven.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

struct MessageBoxRequest {
    QWidget* owner = nullptr;  // nullptr: owned by the application, not a window
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// The box itself. Ctrl+C copies its caption, text and button captions as
// plain text, each part between lines of dashes, so a user can paste a
// message into a report.
class StandardMessageBox : public QMessageBox {
    Q_OBJECT
public:
    explicit StandardMessageBox(const MessageBoxRequest& request);

    // What Ctrl+C puts on the clipboard.
    QString copyText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the box modally: while it is open no other window of the program takes
// input. Afterwards the window that was active is activated again and the
// focus returns to where it was.
void ShowMessageBox(const MessageBoxRequest& request);

using MessageBoxInterceptor = std::function<void(const MessageBoxRequest&)>;
// An empty interceptor restores the real box.
void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor);
