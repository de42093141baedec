// How the session lets the user follow and stop long work: the engines ask it
// whether to go on (WorkCheck), and the query marks the pieces of work the
// user waits for (a run, a move that reads rows, closing a result). The
// program shows progress and takes Esc; a session given no monitor never
// stops anything.
#pragma once

#include "engine/workcheck.h"

class WorkMonitor : public WorkCheck {
public:
    // A piece of work begins or ends; pairs nest and always come whole. A
    // stop asked for holds until the outermost piece ends.
    virtual void beginWork(WorkStage stage) = 0;
    virtual void endWork() = 0;
};
