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

// After a stop, how long a server may stay silent while the stopped command
// ends (it sends what it had under way), before the command is cancelled or
// the connection let go.
inline constexpr int kStopSilenceMs = 150;

// How long a stop lets a read end at the row under way, between two rows so
// that the rows read stay, before the call is cancelled: SQLite's row being
// made, an ODBC driver's fetch.
inline constexpr int kRowGraceMs = 100;
inline constexpr int kFetchGraceMs = kStopWithinMs / 2;

// After a stop, how long the rest of a result is read before the server is
// told to stop sending it (MariaDB's KILL QUERY), within kStopWithinMs.
inline constexpr int kResultDrainMs = 100;

// Before a command that cleans up (a COMMIT, a CLOSE after a stop), how long
// the last cancel request sent is awaited.
inline constexpr int kCancelBeforeCleanupMs = 250;

// The goal of one step of a move on a server's rows (a MOVE towards the end,
// a FETCH back): the round trip, within these, so that a round trip carries
// as much of the server's work as it costs and a stop is never long coming.
inline constexpr int kMoveStepQuickestMs = 25;
inline constexpr int kMoveStepLongestMs = 60;

// A database file locked by another connection (SQLite): asked again at this
// pace, for this long at most before the statement fails as locked.
inline constexpr int kLockRetryMs = 10;
inline constexpr int kLockWaitMs = 3000;

// When the progress strip appears over long work, and how often its text is
// renewed after that.
inline constexpr int kStripAfterMs = 500;
inline constexpr int kStripEveryMs = 100;

}  // namespace timing
