// The engines the program runs on, chosen in this one place: the embedded
// engine of the standard database and the server engine that reaches the
// databases aliases name. Another engine is its own files plus a line here.
#pragma once

#include "engine/engine.h"

#include <memory>

std::unique_ptr<Engine> makeStandardEngine();
std::unique_ptr<ServerEngine> makeServerEngine();
