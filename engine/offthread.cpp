#include "engine/offthread.h"

std::atomic<int>& offthread::leftRunning()
{
    static std::atomic<int> count{0};
    return count;
}
