/*
 * Keeps one program-wide watch pointer, not owned and null until installed.
 */
#include "loadwatch.h"

namespace {

LoadWatch* g_watch = nullptr;

}  // namespace

void InstallLoadWatch(LoadWatch* watch)
{
    g_watch = watch;
}

LoadWatch* CurrentLoadWatch()
{
    return g_watch;
}
