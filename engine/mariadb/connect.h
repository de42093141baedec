// Connecting to a MariaDB or MySQL server without blocking the window: the
// library's non-blocking connect, awaited by the link's waiting loop while
// the engine's WorkCheck is asked. The session speaks utf8mb4, never loads
// local files for the server (LOAD DATA LOCAL), gives results time to be
// read (net_write_timeout, see MariaLink), and takes the desktop's time zone
// (mariaSessionZone), so that a TIMESTAMP shows as the desktop's clock read
// at that instant, as PostgreSQL's timestamptz does.
#pragma once

#include "target.h"

#include "engine/stoppolicy.h"
#include "engine/workcheck.h"

#include <QDeadlineTimer>
#include <QString>

struct st_mysql;

// How long the server waits for the program to read the rows it has sent
// before it gives the connection up: a year, the server's largest value, so
// that a result left open and unread is still there when the user browses on.
inline constexpr int kMariaWriteTimeoutSeconds = 31536000;

// The connected handle, non-blocking. Raises the server's or the library's
// failure (its code the error number, 1045 for a refused login); EStopped
// when the user stops it (onStop Leave; Unasked: never asked); a failure
// when the deadline passes first. A data source that asks for TLS
// (ForceTLS) is refused by a server that does not encrypt.
st_mysql* mariaConnect(const MariaTarget& target, WorkCheck& check, const QString& alias,
                       QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                       OnStop onStop = OnStop::Leave);

// Gives the connected session the desktop's time zone: its name where the
// server knows the name (its time zone tables are loaded), else the desktop's
// offset from UTC now. Raises as mariaConnect does; a failure or a stop lets
// the connection go.
void mariaTakeDesktopZone(st_mysql* connection, WorkCheck& check, const QString& alias);

// The SET statement that gives a session the desktop's time zone: by its
// name (named), or by its offset from UTC now. Empty when the desktop's zone
// has no name the server could know.
QByteArray mariaSessionZone(bool named);
