/*
 * Asks for a user name and password and hands them back as UTF-8. LoginDialog builds the dialog,
 * lets the user or an interceptor finish it, and copies the fields out only when the result is
 * Accepted. The password leaves its field through TakePassword, which the destructor calls as
 * well, so the field is emptied on each way out.
 */
#include "logindialog.h"

#include "core/secret.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

LoginDialogInterceptor& interceptor()
{
    static LoginDialogInterceptor instance;
    return instance;
}

}  // namespace

TLoginDialog::TLoginDialog(const QString& databaseName, const QString& userName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Database Login"));
    setModal(true);

    // The name cut in its middle to the width of forty characters, so a long
    // alias keeps the dialog its usual size; the whole name in the tooltip.
    DatabaseName = new QLabel(this);
    // Plain text, so a name that contains markup is shown literally.
    DatabaseName->setTextFormat(Qt::PlainText);
    const QFontMetrics metrics = DatabaseName->fontMetrics();
    const QString shown = metrics.elidedText(databaseName, Qt::ElideMiddle, metrics.averageCharWidth() * kNameChars);
    DatabaseName->setText(shown);
    // elidedText returns a name that fits unchanged, so a difference means it was cut.
    if (shown != databaseName)
        DatabaseName->setToolTip(databaseName);
    UserName = new QLineEdit(userName, this);
    Password = new QLineEdit(this);
    Password->setEchoMode(QLineEdit::Password);
    // The limit counts UTF-16 units, not bytes: 255 times "é" becomes 510 bytes of UTF-8 for the
    // caller.
    UserName->setMaxLength(255);
    Password->setMaxLength(255);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Database:"), DatabaseName);
    fields->addRow(QStringLiteral("&User Name:"), UserName);
    fields->addRow(QStringLiteral("&Password:"), Password);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter in either field presses OK.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The dialog follows its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A proposed user name leaves only the password to type.
    (userName.isEmpty() ? UserName : Password)->setFocus();
}

TLoginDialog::~TLoginDialog()
{
    // After OK the password has already been taken and this is empty; after Cancel it holds what
    // was typed, and the copy is wiped too.
    QByteArray rest = TakePassword();
    secret::wipe(rest);
}

QByteArray TLoginDialog::TakePassword()
{
    // text() shares the field's own buffer: wiping it wipes the field.
    QString typed = Password->text();
    // The conversion must come before the wipe, which destroys the characters it reads.
    QByteArray password = typed.toUtf8();
    secret::wipe(typed);
    Password->clear();
    return password;
}

bool LoginDialog(const QString& databaseName, QByteArray& userName, QByteArray& password)
{
    TLoginDialog dialog(databaseName, QString::fromUtf8(userName), QApplication::activeWindow());
    if (interceptor())
        interceptor()(dialog);
    else
        dialog.exec();
    // A new dialog's result is Rejected, so an interceptor that presses neither button counts as
    // Cancel.
    if (dialog.result() != QDialog::Accepted)
        return false;
    // The proposed name is wiped first, since the assignment would merely let go of its old bytes.
    secret::wipe(userName);
    userName = dialog.UserName->text().toUtf8();
    // Taken while the dialog still exists; its destructor empties the field.
    password = dialog.TakePassword();
    return true;
}

void SetLoginDialogInterceptor(LoginDialogInterceptor answer)
{
    interceptor() = std::move(answer);
}
