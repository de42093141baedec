// The program's engines for the default session and for sessions made without
// a server engine of their own, installed before the tests run as the program
// installs them at start-up. Tests that include this link `engines`.
#pragma once

#include "engine/router/engines.h"
#include "query/session.h"

inline const bool kProgramEnginesInstalled = (InstallSessionEngines({makeStandardEngine, makeServerEngine}), true);
