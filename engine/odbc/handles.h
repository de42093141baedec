// The one release of a connection's handles, wherever a connection ends: the
// link's end, a connect let go or failed, a second connection not kept.
#pragma once

#include <sql.h>

// Lets a connection's handles go, each that was made (a null handle is
// passed over): disconnects the connection when connected, then frees it and
// its environment. After the last call on them, on the thread that made them.
void odbcReleaseHandles(SQLHENV environment, SQLHDBC connection, bool connected);
