// libpq, loaded when the first server statement needs it instead of at start:
// with its TLS, Kerberos and LDAP libraries it is about 5 MB and two dozen
// shared objects that a session on the standard database never uses. It
// loads whole or not at all (EngineLibrary): a libpq that is missing, not a
// library, or short of a function the program calls fails the statement as
// an engine that cannot start, and the next statement tries again.
#pragma once

#include "engine/enginelibrary.h"

struct Libpq {
    static EngineLibrary* make();
};

// load(), isLoaded(), symbol(name) and, for tests, setFileName(): the
// program's one libpq.
using pqlibrary = LibraryAtFirstUse<Libpq>;
