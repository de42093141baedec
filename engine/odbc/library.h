// unixODBC's driver manager (libodbc.so.2), loaded when an ODBC data source
// is first reached instead of at start: a program that never reaches one
// runs without it. It loads whole or not at all (EngineLibrary): a driver
// manager that is missing, or short of a function the program calls, fails
// the statement as an engine that cannot start, and the next statement
// tries again. Its functions may be called from the engine's call threads
// once the window's thread has loaded it.
#pragma once

#include "engine/enginelibrary.h"

struct OdbcDriverManager {
    static EngineLibrary* make();
};

// load(), isLoaded() and, for tests, setFileName(): the program's one driver
// manager.
using odbclibrary = LibraryAtFirstUse<OdbcDriverManager>;
