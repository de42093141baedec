// The session's user side on the screen: the "Database Login" dialog, the
// hourglass, the SQL-wait cursor and the progress of long work. Installed
// once at start-up.
#pragma once

#include "platform/work/sqlwaitcursor.h"
#include "workprogress.h"
#include "query/loginprompt.h"
#include "query/waitpointer.h"

class ScreenSessionUser : public LoginPrompt, public WaitPointer {
public:
    bool askLogin(const QString& alias, DatabaseLogin& login) override;
    // Only where there is a screen to show a pointer on.
    void beginHourglass() override;
    void endHourglass() override;
    void serverCallStarts() override { m_sqlWait.callStarts(); }
    void serverCallEnds() override { m_sqlWait.callEnds(); }
    void endSqlWait() override { m_sqlWait.end(); }

    ScreenWorkMonitor work;

private:
    SqlWaitCursor m_sqlWait;
    bool m_hourglassShown = false;
};

// Makes the sessions made from now on ask and show through the screen. Needs
// the application object; the user side lives until the program ends.
void InstallScreenSessionUser();
