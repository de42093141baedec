#include "engine/postgres/socket.h"

#include <poll.h>

short pgWaitSocket(int socket, short events, int ms)
{
    pollfd ready{socket, events, 0};
    // A signal cutting the wait short is a wait that saw nothing: the
    // caller looks up and waits again.
    if (socket < 0 || ::poll(&ready, 1, ms) <= 0)
        return 0;
    return ready.revents;
}
