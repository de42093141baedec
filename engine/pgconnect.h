// Connecting to a server without blocking: libpq's asynchronous connect,
// polled a few milliseconds at a time, asking the WorkCheck between polls.
#pragma once

#include "workcheck.h"

#include <libpq-fe.h>

#include <QString>

// Connects with libpq's keywords and values (the alias never read as
// connection parameters). Gives the handle, connected or failed, for the
// caller to judge; raises EStopped when the check asks to stop, and libpq's
// "timeout expired" when its connect_timeout (from the service, the
// environment or the keywords) has passed, as libpq's blocking connect
// would; the attempt is then let go. alias names the database in failures.
PGconn* pgConnect(const char* const* keywords, const char* const* values, WorkCheck& check, const QString& alias);
