// Waiting on a server connection's socket for a short while at most, so that
// whoever waits can look up between two waits (WorkCheck).
#pragma once

#include "core/timing.h"

// Waits at most ms milliseconds for socket to be ready for events (poll's
// POLLIN, POLLOUT); the events that came, with POLLERR or POLLHUP when the
// connection broke; 0 when none came in time. A negative socket is never ready.
short pgWaitSocket(int socket, short events, int ms);

// How long one wait lasts at most: the WorkCheck is asked between waits.
constexpr int kPgPollMs = timing::kWorkPaceMs;
