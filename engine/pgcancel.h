// The protocol's cancel request: asks the server, over a connection of its
// own, to stop what a backend is carrying out.
#pragma once

#include <libpq-fe.h>

// Sends the request for connection's backend, without waiting for it: the
// server's answer shows on the connection itself, as the end of the command.
// libpq's request blocks while it connects, so it is made on a thread of its
// own that owns everything it uses: a server that does not answer holds that
// thread, never the caller. False when no request could be made.
bool pgCancel(PGconn* connection);
