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
    // stop asked for holds until the outermost piece ends. What the work is
    // doing the engines tell as they ask (keepGoing).
    virtual void beginWork() = 0;
    virtual void endWork() = 0;
};
