// Connecting to a MariaDB or MySQL server without blocking the window: the
// library's non-blocking connect, awaited a slice at a time while the
// engine's WorkCheck is asked. The session speaks utf8mb4, never loads local
// files for the server (LOAD DATA LOCAL), and gives results time to be read
// (net_write_timeout, see MariaLink).
#pragma once

#include "target.h"

#include "engine/workcheck.h"

#include <QString>

struct st_mysql;

// How long the server waits for the program to read the rows it has sent
// before it gives the connection up: a year, the server's largest value, so
// that a result left open and unread is still there when the user browses on.
inline constexpr int kMariaWriteTimeoutSeconds = 31536000;

// The connected handle, non-blocking. Raises the server's or the library's
// failure (its code the error number, 1045 for a refused login); EStopped
// when the user stops it; a failure when capMs (> 0) pass first.
st_mysql* mariaConnect(const MariaTarget& target, WorkCheck& check, const QString& alias, int capMs = 0);
