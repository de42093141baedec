// The user's side of a session that asks nothing, shows nothing and never
// stops work: every login request is cancelled. What a session has when the
// program installed nothing, and what work is measured against unwatched.
#pragma once

#include "loginprompt.h"
#include "waitpointer.h"
#include "workmonitor.h"

class SilentSessionUser : public LoginPrompt, public WaitPointer, public WorkMonitor {
public:
    bool askLogin(const QString&, DatabaseLogin&) override { return false; }
    void beginHourglass() override {}
    void endHourglass() override {}
    void serverCallStarts() override {}
    void serverCallEnds() override {}
    void endSqlWait() override {}
    bool keepGoing(WorkStage, qint64) override { return true; }
    void beginWork() override {}
    void endWork() override {}
};
