// An engine's shared library that is loaded when the engine is first used
// rather than at start, all of it or nothing: every function the program
// calls is looked up as the library loads. When the library, or any of those
// functions, cannot be had, the library is closed again and the load fails as
// an engine that cannot start (code 2108); the next use tries again from the
// beginning, so a library put back works without a restart.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <vector>

class EngineLibrary {
public:
    explicit EngineLibrary(QByteArray fileName);
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Loads the library with every function unless it is loaded. Raises
    // EDBEngineError::StartFailure(kEngineLibraryMissing) and leaves nothing
    // loaded when it cannot.
    void load();

    // Puts a function on the list that the library must hold, before it is
    // first loaded (as the program starts); gives the function's index. name
    // must live as long as the library (a string literal).
    std::size_t addFunction(const char* name);
    bool isLoaded() const { return m_handle != nullptr; }

    // The address of the function at index on the list, or of the function
    // named (one on the list), loading the library first. Once loaded,
    // the library is never closed (threads the program no longer waits for
    // may still be inside it), so any thread may call these for a library
    // that the window's thread has loaded.
    void* function(std::size_t index);
    void* function(const char* name);

    // The shared object asked for; only while it is not loaded (tests).
    void setFileName(const QByteArray& fileName);

private:
    QByteArray m_fileName;
    std::vector<const char*> m_names;
    std::vector<void*> m_addresses;   // empty while not loaded
    void* m_handle = nullptr;
};
