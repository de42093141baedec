// What a job on one of the program's own threads (an engine's call thread, an
// OffThreadCall) failed with, handed to the caller waiting for it. Such a
// thread catches every failure of its job, for nothing may leave a thread's
// function (the program would end on the spot), and the caller raises it as
// an engine failure like any other: a shortage of memory as "Out of memory".
#pragma once

#include "engine/engineerror.h"

#include <exception>

// The failure "Out of memory" (SQLSTATE HY001): the work ended without the
// memory it needed, and the program goes on.
EDBEngineError outOfMemoryFailure();

// Raises failure on the caller's thread as an EDBEngineError: an engine
// failure of any kind as it is, a shortage of memory as outOfMemoryFailure,
// anything else with its text.
[[noreturn]] void raiseThreadFailure(std::exception_ptr failure);
