// Connecting to a server without blocking the caller: libpq's connect runs
// on a thread of its own, and the caller asks the WorkCheck while it waits.
#pragma once

#include "engine/workcheck.h"

#include <libpq-fe.h>

#include <QString>

// Connects with libpq's keywords and values (the alias never read as
// connection parameters). Gives the handle, connected or failed, for the
// caller to judge; raises EStopped when the check asks to stop, and libpq's
// "timeout expired" when its connect_timeout (from the service, the
// environment or the keywords) has passed, as libpq's blocking connect
// would; the attempt is then let go. alias names the database in failures.
//
// libpq looks host names up with the system's resolver, which blocks inside
// libpq's own calls for as long as a name server keeps it waiting, so the
// whole connect is made off the caller's thread (OffThreadCall). A stopped
// attempt is left to that thread, which ends it as soon as its current call
// returns (offthread::leftRunning counts it until then).
PGconn* pgConnect(const char* const* keywords, const char* const* values, WorkCheck& check, const QString& alias);
