// The paces of long work, in milliseconds: one home for the numbers the
// engines and the window must agree on.
#pragma once

namespace timing {

// How often long work lets the window paint and asks whether to go on: an
// engine waits on a server this long at a time, the window pumps its events
// this often, so a wait and a paint line up.
inline constexpr int kWorkPaceMs = 15;

// How long a stop may take, from the key to the work's end: past this a
// server that has not answered loses the connection.
inline constexpr int kStopWithinMs = 500;

// How long a stop may wait on a server reached through a connection pooler,
// which passes a cancel on late, or drops it while the statement waits for a
// free server connection (the statement is then sent once one is free).
inline constexpr int kPooledStopWithinMs = 3000;

// When the progress strip appears over long work, and how often its text is
// renewed after that.
inline constexpr int kStripAfterMs = 500;
inline constexpr int kStripEveryMs = 100;

}  // namespace timing
