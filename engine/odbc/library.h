// unixODBC's driver manager (libodbc.so.2), loaded when an ODBC data source
// is first reached instead of at start: a program that never reaches one
// runs without it. It loads whole or not at all (EngineLibrary): a driver
// manager that is missing, or short of a function the program calls, fails
// the statement as an engine that cannot start, and the next statement
// tries again.
#pragma once

#include <QByteArray>

namespace odbclibrary {

// Loads the driver manager unless it is loaded; raises
// EDBEngineError::StartFailure with code kEngineLibraryMissing when it cannot.
void load();

bool isLoaded();

// The shared object asked for; only while it is not loaded (tests).
void setFileName(const QByteArray& fileName);

}  // namespace odbclibrary
