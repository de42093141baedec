// The protocol's cancel request: asks the server, over a connection of its
// own, to stop what a backend is carrying out.
#pragma once

#include <libpq-fe.h>

// Sends the request for connection's backend and waits at most waitMs for the
// server to take it; true when it did. libpq's request blocks while it
// connects, so it is made on a thread of its own that owns everything it
// uses: a server that does not answer holds that thread, not the caller.
bool pgCancel(PGconn* connection, int waitMs);
