// The one place where a handler's failure is caught. Every event handler of the
// program runs through Dispatch, so no exception ever crosses Qt's event loop;
// what the handler did before it failed stays done.
#pragma once

#include <functional>

void Dispatch(const std::function<void()>& handler);
