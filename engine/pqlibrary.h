// libpq, loaded when the first server statement needs it instead of at start:
// with its TLS, Kerberos and LDAP libraries it is about 5 MB and two dozen
// shared objects that a session on the standard database never uses.
#pragma once

#include <QByteArray>

namespace pqlibrary {

// The address of a libpq function, loading the library at the first call.
// Raises EDatabaseError with the loader's message when either is missing.
void* symbol(const char* name);

bool isLoaded();

// The shared object asked for; only before the first call (tests).
void setFileName(const QByteArray& fileName);

}  // namespace pqlibrary
