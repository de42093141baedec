// How a wait on a server treats a stop the user asks: each caller of a server
// link (PgLink, MariaLink, OdbcLink) states it for its call, and the link's one
// waiting loop follows it, in the link's own means (a cancel request, KILL
// QUERY, SQLCancel).
#pragma once

#include "core/timing.h"
#include "engine/workcheck.h"

// What a stop asked while a call is awaited does.
enum class OnStop {
    Cancel,    // the call is cancelled on the server, and its end awaited for the cap
    Leave,     // the call is left: a read stops between two rows (the rows read stay, the
               // rest under way to be taken later), a connect is let go
    LetEnd,    // the call is let end, for the cap at most (then cancelled, or let go), and
               // the stop told with its end
    Unasked,   // the stop is not asked at all, the window only paints (clean-up that must
               // end, a stop already being answered)
};

// A caller's stop policy for one call.
struct StopPolicy {
    OnStop onStop = OnStop::Cancel;
    WorkStage stage = WorkStage::Running;   // what the WorkCheck is told
    qint64 rows = 0;                        // the rows of the result read before the call
    // How long the call is awaited once the stop is asked; a call not ended
    // by then loses the connection. 0: not awaited at all. A cancel that
    // goes through a connection pooler is given the pooler's longer cap
    // (timing::kPooledStopWithinMs).
    int capMs = timing::kStopWithinMs;
};
