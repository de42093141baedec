// libpq, loaded when the first server statement needs it instead of at start:
// with its TLS, Kerberos and LDAP libraries it is about 5 MB and two dozen
// shared objects that a session on the standard database never uses. It
// loads whole or not at all (EngineLibrary): a libpq that is missing, not a
// library, or short of a function the program calls fails the statement as
// an engine that cannot start, and the next statement tries again.
#pragma once

#include <QByteArray>

namespace pqlibrary {

// Loads libpq unless it is loaded; raises EDBEngineError::StartFailure with
// code kEngineLibraryMissing when it cannot, leaving nothing loaded.
void load();

// The address of a libpq function the program calls, loading the library
// first; raises as load does.
void* symbol(const char* name);

bool isLoaded();

// The shared object asked for; only while it is not loaded (tests).
void setFileName(const QByteArray& fileName);

}  // namespace pqlibrary
