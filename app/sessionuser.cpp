#include "sessionuser.h"

#include "loadprogress.h"
#include "platform/application/application.h"
#include "platform/dialogs/logindialog.h"
#include "query/session.h"

#include <QCursor>
#include <QGuiApplication>

bool ScreenSessionUser::askLogin(const QString& alias, DatabaseLogin& login)
{
    return LoginDialog(alias, login.user, login.password);
}

void ScreenSessionUser::beginHourglass()
{
    m_hourglassShown = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (m_hourglassShown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void ScreenSessionUser::endHourglass()
{
    if (m_hourglassShown)
        QGuiApplication::restoreOverrideCursor();
    m_hourglassShown = false;
}

void InstallScreenSessionUser()
{
    // Made with the application object's thread and kept to the end: sessions
    // hold on to it, and the default session closes only as the program ends.
    static ScreenSessionUser* user = new ScreenSessionUser;
    InstallSessionUser(*user, *user, user->work);
    // A long read of a statement file shows and stops the same way.
    static ScreenLoadWatch* load = new ScreenLoadWatch(user->work);
    InstallLoadWatch(load);
}
