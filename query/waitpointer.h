// The pointer shapes by which the session shows that the program is busy: the
// hourglass while the engine starts, the SQL-wait cursor while servers work.
// The program shows the real cursors; a session given none shows nothing.
#pragma once

class WaitPointer {
public:
    virtual ~WaitPointer() = default;

    // The hourglass from begin to end; the pair always comes whole.
    virtual void beginHourglass() = 0;
    virtual void endHourglass() = 0;

    // A call to an SQL server starts or ends: the SQL-wait cursor shows, stays
    // while any call is under way, and goes once the server has been left
    // alone for a moment. The pair always comes whole.
    virtual void serverCallStarts() = 0;
    virtual void serverCallEnds() = 0;
    // The normal pointer at once, in place of the SQL-wait cursor.
    virtual void endSqlWait() = 0;
};
