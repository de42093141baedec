#include "engine/postgres/cancel.h"

#include <system_error>
#include <thread>

std::shared_ptr<const std::atomic<bool>> pgCancel(PGconn* connection)
{
    auto taken = std::make_shared<std::atomic<bool>>(false);
    PGcancel* cancel = PQgetCancel(connection);
    if (!cancel) {
        *taken = true;
        return taken;
    }
    try {
        std::thread([cancel, taken] {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
            *taken = true;
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the server is not asked, and the wait for its
        // answer ends as for a server that does not answer.
        PQfreeCancel(cancel);
        *taken = true;
    }
    return taken;
}
