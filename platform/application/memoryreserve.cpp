#include "memoryreserve.h"

#include <cstdlib>

namespace {

// Room for a message box and what it loads, with some to spare.
constexpr std::size_t kReserveBytes = std::size_t(32) << 20;

void* g_block = nullptr;

}  // namespace

void memoryreserve::hold()
{
    if (!g_block)
        g_block = std::malloc(kReserveBytes);
}

void memoryreserve::release()
{
    std::free(g_block);
    g_block = nullptr;
}
