// A name server that keeps a lookup waiting, for one host name: libpq looks
// host names up with the C library's getaddrinfo, which blocks inside its
// connect, and no name server on the loopback can be made to hang on cue.
// The test program's own getaddrinfo holds kSlowHost for kSlowLookupMs, then
// answers that the name is unknown for now; every other name goes to the C
// library's. Include it in one source file of a test whose target has
// ENABLE_EXPORTS on, so that a library loaded later finds it first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <thread>

namespace slowlookup {

constexpr char kSlowHost[] = "slow-lookup.velmora.invalid";
constexpr int kSlowLookupMs = 3000;
inline std::atomic<int> lookupsHeld{0};

}  // namespace slowlookup

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node && std::strcmp(node, slowlookup::kSlowHost) == 0) {
        ++slowlookup::lookupsHeld;
        std::this_thread::sleep_for(std::chrono::milliseconds(slowlookup::kSlowLookupMs));
        --slowlookup::lookupsHeld;
        return EAI_AGAIN;
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return system(node, service, hints, result);
}
