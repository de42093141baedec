#include "pgcancel.h"

#include <system_error>
#include <thread>

bool pgCancel(PGconn* connection)
{
    PGcancel* cancel = PQgetCancel(connection);
    if (!cancel)
        return false;
    try {
        std::thread([cancel] {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the server is not asked, and the wait for its
        // answer ends as for a server that does not answer.
        PQfreeCancel(cancel);
        return false;
    }
    return true;
}
