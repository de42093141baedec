// How an engine at work learns whether to go on, and tells what it is doing.
// Engines run on the caller's thread; while a call lasts (preparing,
// executing, reading rows, waiting for a server, connecting) they ask
// keepGoing every few milliseconds of work where they can, and the answer
// false asks them to stop: they end the call at the next point where they
// can and raise EStopped. The watcher may let the window paint inside
// keepGoing, but nothing it does there may call the engine again.
#pragma once

#include <QtGlobal>

enum class WorkStage {
    Connecting,   // reaching a server and logging in
    Running,      // preparing and carrying out a statement
    Reading,      // taking rows of a result
    AwaitingServer,   // waiting for a connection pooler to give the session a server connection
};

class WorkCheck {
public:
    virtual ~WorkCheck() = default;

    // False once the user has asked to stop; it stays false until the piece
    // of work the user waits for has ended. rowsRead: the rows of the result
    // taken from the engine so far (0 before rows flow).
    virtual bool keepGoing(WorkStage stage, qint64 rowsRead) = 0;

    // Lets the window paint while the engine waits on something whose stop
    // it no longer asks about (a stop already asked, being answered; clean-up
    // that must end). Not a question: a watcher that counts questions does
    // not count these.
    virtual void letPaint(WorkStage stage, qint64 rowsRead) { (void)keepGoing(stage, rowsRead); }

    // While a stop already asked is being answered: whether the user has
    // asked once more (Esc again), so that the wait for the answer ends at
    // once, whatever that costs (a server connection let go). Asked between
    // the paints of such a wait.
    virtual bool letGo() { return false; }

    // The check of work no one watches: it never stops anything.
    static WorkCheck& never();
};
