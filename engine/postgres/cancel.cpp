#include "engine/postgres/cancel.h"

#include <system_error>

PgCancelRequest::PgCancelRequest(PGconn* connection)
{
    PGcancel* cancel = PQgetCancel(connection);
    if (!cancel)
        return;
    try {
        m_request.emplace([cancel](const std::atomic<bool>&) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
            return true;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the server is not asked, nothing is in flight,
        // and the command's own wait ends as for a server that does not answer.
        PQfreeCancel(cancel);
    }
}

bool PgCancelRequest::awaitTaken(int ms)
{
    return !m_request || m_request->waitFor(ms);
}
