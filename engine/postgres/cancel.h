// The protocol's cancel request: asks the server, over a connection of its
// own, to stop what a backend is carrying out.
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <memory>

// Sends the request for connection's backend, without waiting for it: the
// server's answer shows on the connection itself, as the end of the command.
// libpq's request blocks while it connects, so it is made on a thread of its
// own that owns everything it uses: a server that does not answer holds that
// thread, never the caller.
//
// The flag given back turns true once the server has taken the request (or
// it could not be made). Until then the request may still reach the backend
// later, and stop whatever it carries out by then: a connection must not be
// given its next command before.
std::shared_ptr<const std::atomic<bool>> pgCancel(PGconn* connection);
