// MariaDB Connector/C (libmariadb), loaded when the first statement on a
// MariaDB or MySQL data source needs it instead of at start, so that the
// program starts and works on its other databases without it. It loads whole
// or not at all (EngineLibrary): a library that is missing, not a library, or
// short of a function the program calls fails the statement as an engine that
// cannot start, and the next statement tries again.
#pragma once

#include "engine/enginelibrary.h"

struct MariadbConnector {
    static EngineLibrary* make();
};

// load(), isLoaded() and, for tests, setFileName(): the program's one
// Connector/C.
using mariadblibrary = LibraryAtFirstUse<MariadbConnector>;
