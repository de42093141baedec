// The protocol's cancel request for one backend, owned from its sending to
// the server having taken it.
#pragma once

#include "engine/offthread.h"

#include <libpq-fe.h>

#include <optional>

// libpq's request connects to the server and blocks meanwhile, so it is made
// off the caller's thread (OffThreadCall): a server that does not answer
// holds that thread, never the caller.
//
// Until the server has taken the request it may still reach the backend and
// stop whatever the backend carries out by then: a connection must not be
// given its next command before the request is taken.
class PgCancelRequest {
public:
    // Sends the request for connection's backend, without waiting for it:
    // the server's answer shows on the connection itself, as the end of the
    // command.
    explicit PgCancelRequest(PGconn* connection);

    // True once the server has taken the request (or it could not be made);
    // waits ms at most.
    bool awaitTaken(int ms);

private:
    std::optional<OffThreadCall<bool>> m_request;   // none: nothing was sent
};
