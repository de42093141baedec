#include "engine/enginelibrary.h"

#include "engine/engineerror.h"

#include <dlfcn.h>
#include <cstring>

EngineLibrary::EngineLibrary(QByteArray fileName) : m_fileName(std::move(fileName)) {}

std::size_t EngineLibrary::addFunction(const char* name)
{
    Q_ASSERT(!m_handle);
    m_names.push_back(name);
    return m_names.size() - 1;
}

void EngineLibrary::load()
{
    if (m_handle)
        return;
    // The loader's own reason (no such file, "file too short", a missing
    // symbol) is not the program's message: the engine failed to start.
    void* handle = dlopen(m_fileName.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EDBEngineError::StartFailure(kEngineLibraryMissing);
    std::vector<void*> addresses;
    addresses.reserve(m_names.size());
    for (const char* name : m_names) {
        void* address = dlsym(handle, name);
        if (!address) {
            dlclose(handle);
            throw EDBEngineError::StartFailure(kEngineLibraryMissing);
        }
        addresses.push_back(address);
    }
    m_addresses = std::move(addresses);
    m_handle = handle;
}

void* EngineLibrary::function(std::size_t index)
{
    load();
    Q_ASSERT(index < m_addresses.size());
    return m_addresses[index];
}

void* EngineLibrary::function(const char* name)
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (std::strcmp(m_names[i], name) == 0)
            return function(i);
    Q_ASSERT_X(false, "EngineLibrary::function", "a function not in the library's list");
    return nullptr;
}

void EngineLibrary::setFileName(const QByteArray& fileName)
{
    Q_ASSERT(!m_handle);
    m_fileName = fileName;
}
