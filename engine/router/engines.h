// The engines the program runs on, chosen in this one place: the embedded
// engine of the standard database and the server engine that reaches the
// databases aliases name. Another engine is its own files plus a line here.
#pragma once

#include "engine/engine.h"

#include <memory>

std::unique_ptr<Engine> makeStandardEngine();
std::unique_ptr<ServerEngine> makeServerEngine();

// Whether a library call some engine let go (a connect or a driver call that
// did not answer a stop) is still under way on a thread of its own. The
// program then ends without tearing its libraries down around that thread.
bool callsLeftRunning();
