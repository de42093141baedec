// The "Database Login" dialog a server database asks for: the database's
// name, a user name and a masked password, "OK" and "Cancel". Tests install a
// interceptor that answers in the user's place, so no modal loop has to be driven.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TLoginDialog : public QDialog {
    Q_OBJECT
public:
    TLoginDialog(const QString& databaseName, const QString& userName, QWidget* parent = nullptr);
    // The password field is wiped, whatever the outcome.
    ~TLoginDialog() override;

    QLabel* DatabaseName;
    QLineEdit* UserName;
    QLineEdit* Password;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // The password typed, as UTF-8; the field is overwritten and emptied.
    QByteArray TakePassword();

    // The database's name is shown in at most the width of this many
    // average characters, cut in its middle when longer.
    static constexpr int kNameChars = 40;
};

// Shows the dialog modally over the active window. After OK, userName and
// password (UTF-8) hold what was typed and the result is true; after Cancel
// nothing changes. userName comes in as the name to propose.
bool LoginDialog(const QString& databaseName, QByteArray& userName, QByteArray& password);

// Runs in place of the modal loop with the dialog built; the dialog's result
// afterwards (accepted or rejected, by its buttons) decides. An empty interceptor
// restores the real dialog.
using LoginDialogInterceptor = std::function<void(TLoginDialog&)>;
void SetLoginDialogInterceptor(LoginDialogInterceptor interceptor);
