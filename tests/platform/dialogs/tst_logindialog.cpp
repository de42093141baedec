// The "Database Login" dialog: its fields, what OK and Cancel give back, and
// that the password it held is overwritten, not only let go.
#include "platform/dialogs/logindialog.h"
#include "core/secret.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Checks the login dialog both as an object and as a call. Some tests build TLoginDialog and read
// its widgets directly; others call LoginDialog() and let an installed interceptor type and press
// the button in the user's place. cleanup() takes the interceptor out after each test, so none
// acts on a later dialog. The wiping tests lean on Qt's implicit sharing: a second string on the
// same buffer shows whether the characters were overwritten or only released.
class tst_logindialog : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetLoginDialogInterceptor(nullptr); }
    void look();
    void longNameElided();
    void focusOnWhatIsMissing_data();
    void focusOnWhatIsMissing();
    void okGivesWhatWasTyped();
    void cancelChangesNothing();
    void passwordFieldWiped();
    void wipeOverwritesInPlace();
};

void tst_logindialog::look()
{
    TLoginDialog dialog(QStringLiteral("shop"), QStringLiteral("velmora"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Database Login"));
    QCOMPARE(dialog.DatabaseName->text(), QStringLiteral("shop"));
    QCOMPARE(dialog.UserName->text(), QStringLiteral("velmora"));
    QCOMPARE(dialog.Password->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.OKButton->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.CancelButton->text(), QStringLiteral("Cancel"));
    QVERIFY(dialog.OKButton->isDefault());
    QVERIFY(dialog.isModal());
}

void tst_logindialog::longNameElided()
{
    // A 5,000-character alias made the dialog 32,767 pixels wide, its
    // buttons off any screen.
    const QString alias = QStringLiteral("shop_") + QString(4990, u'x') + QStringLiteral("_end");
    TLoginDialog dialog(alias, QStringLiteral("velmora"));
    // A dialog with a short name is the yardstick, so the limit follows the font and style in use
    // instead of a fixed number of pixels.
    TLoginDialog usual(QStringLiteral("shop"), QStringLiteral("velmora"));
    // Shown before measuring, because the layout gives the dialog and its buttons their final
    // geometry only then.
    dialog.show();
    usual.show();
    QVERIFY2(dialog.width() < 2 * usual.width(), qPrintable(QStringLiteral("%1, %2").arg(dialog.width()).arg(usual.width())));
    QVERIFY(dialog.rect().contains(dialog.OKButton->geometry()));
    QVERIFY(dialog.rect().contains(dialog.CancelButton->geometry()));
    // The cut has to fall in the middle: both ends of the alias stay readable, with the ellipsis
    // (U+2026) between them.
    const QString shown = dialog.DatabaseName->text();
    QVERIFY2(shown.startsWith(QStringLiteral("shop_x")) && shown.endsWith(QStringLiteral("x_end"))
                 && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QCOMPARE(dialog.DatabaseName->toolTip(), alias);   // the whole name, on demand
    const TLoginDialog longer(QStringLiteral("velmora_shop_archive_2024_test"), QString());
    QCOMPARE(longer.DatabaseName->text(), QStringLiteral("velmora_shop_archive_2024_test"));   // not cut
    QVERIFY(longer.DatabaseName->toolTip().isEmpty());
}

void tst_logindialog::focusOnWhatIsMissing_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("onPassword");
    QTest::newRow("user proposed") << "velmora" << true;
    QTest::newRow("no user") << "" << false;
}

void tst_logindialog::focusOnWhatIsMissing()
{
    QFETCH(QString, user);
    QFETCH(bool, onPassword);
    TLoginDialog dialog(QStringLiteral("shop"), user);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.focusWidget(), onPassword ? dialog.Password : dialog.UserName);
}

void tst_logindialog::okGivesWhatWasTyped()
{
    SetLoginDialogInterceptor([](TLoginDialog& dialog) {
        // Typed after the proposed name, giving "velmora2". Had the dialog selected the proposed
        // name, this key would have replaced it and left "2".
        QTest::keyClicks(dialog.UserName, QStringLiteral("2"));
        QTest::keyClicks(dialog.Password, QStringLiteral("word "));
        // keyClicks() sends characters by way of Latin-1, which has no Cyrillic, so this part is
        // inserted at the cursor.
        dialog.Password->insert(QStringLiteral("пароль"));
        dialog.OKButton->click();
    });
    // Goes in as the proposed name and comes back as the edited one.
    QByteArray user = "velmora";
    QByteArray password;
    QVERIFY(LoginDialog(QStringLiteral("shop"), user, password));
    QCOMPARE(user, QByteArray("velmora2"));
    // The password comes out as UTF-8: 11 characters here, but 17 bytes, as each Cyrillic letter
    // takes two.
    QCOMPARE(QString::fromUtf8(password), QStringLiteral("word пароль"));
}

void tst_logindialog::cancelChangesNothing()
{
    SetLoginDialogInterceptor([](TLoginDialog& dialog) {
        // Something is typed before Cancel, so a password handed back regardless of the button
        // would show.
        QTest::keyClicks(dialog.Password, QStringLiteral("typed"));
        dialog.CancelButton->click();
    });
    QByteArray user = "velmora";
    QByteArray password;
    QVERIFY(!LoginDialog(QStringLiteral("shop"), user, password));
    QCOMPARE(user, QByteArray("velmora"));
    QVERIFY(password.isEmpty());
}

void tst_logindialog::passwordFieldWiped()
{
    TLoginDialog dialog(QStringLiteral("shop"), QString());
    QTest::keyClicks(dialog.Password, QStringLiteral("secret"));
    const QString held = dialog.Password->text();   // shares the field's buffer
    QCOMPARE(dialog.TakePassword(), QByteArray("secret"));
    QVERIFY(dialog.Password->text().isEmpty());
    // The second string keeps its length of six but now reads as zeros. Had the field only been
    // cleared, it would still read "secret".
    QCOMPARE(held, QString(6, QChar(0)));
}

void tst_logindialog::wipeOverwritesInPlace()
{
    QByteArray bytes("password");
    bytes.detach();
    // With two holders, an ordinary write through bytes would detach first and leave the old
    // characters here.
    const QByteArray sharer = bytes;
    secret::wipe(bytes);
    QVERIFY(bytes.isEmpty());
    QCOMPARE(sharer, QByteArray(8, '\0'));

    // fromLatin1() allocates a writable buffer; a QStringLiteral would point at static data and
    // show nothing about overwriting.
    QString text = QString::fromLatin1("password");
    const QString textSharer = text;
    secret::wipe(text);
    QCOMPARE(textSharer, QString(8, QChar(0)));

    QString literal = QStringLiteral("in the program image");
    secret::wipe(literal);   // only let go: the image is read-only
    QVERIFY(literal.isEmpty());
}

QTEST_MAIN(tst_logindialog)
#include "tst_logindialog.moc"
