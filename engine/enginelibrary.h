// An engine's shared library that is loaded when the engine is first used
// rather than at start, all of it or nothing: every function the program
// calls is looked up as the library loads. When the library, or any of those
// functions, cannot be had, the library is closed again and the load fails as
// an engine that cannot start (code 2108); the next use tries again from the
// beginning, so a library put back works without a restart. Each server
// engine's library is a LibraryAtFirstUse, its functions a list of
// VELMORA_LIBRARY_FUNCTION.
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

// A server engine's library, one per program, reached by its name from the
// engine and its tests (using pqlibrary = LibraryAtFirstUse<...>).
// Library::make() makes its table, naming the shared object, in the
// library's own source (beside its list of functions). The table is made
// once, at its first use, and never destroyed: a call left to end on a thread
// the program no longer waits for (a cancel request, a driver call let go)
// may go through it while the program's statics are torn down.
template <typename Library>
struct LibraryAtFirstUse {
    static EngineLibrary& table()
    {
        static EngineLibrary* const library = Library::make();
        return *library;
    }

    // Loads the library unless it is loaded; raises as EngineLibrary::load.
    static void load() { table().load(); }
    static bool isLoaded() { return table().isLoaded(); }
    // The address of a function on the list, loading the library first.
    static void* symbol(const char* name) { return table().function(name); }
    // The shared object asked for; only while it is not loaded (tests).
    static void setFileName(const QByteArray& fileName) { table().setFileName(fileName); }
};

// Defines the library's function name as the program calls it, forwarding to
// the library's own once table (an EngineLibrary) is loaded. The function is
// put on the table's list as the program starts, so that the library loads
// with all of them or not at all; its address is looked up at each call. A
// function missing from the lists is named by the linker: the program links
// none of the libraries.
#define VELMORA_LIBRARY_FUNCTION(table, result, name, parameters, arguments)                     \
    static const std::size_t name##Index = (table).addFunction(#name);                           \
    result name parameters                                                                       \
    {                                                                                            \
        return reinterpret_cast<result (*) parameters>((table).function(name##Index)) arguments; \
    }
