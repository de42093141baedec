// The one place where a handler's failure is caught. Every event handler of the
// program runs through Dispatch, so no exception ever crosses Qt's event loop;
// what the handler did before it failed stays done.
#pragma once

#include <functional>

class Exception;

void Dispatch(const std::function<void()>& handler);

// Where the failures caught here go: the application object sets itself
// while it lives; without one they reach the debug log.
class FailureHandler {
public:
    virtual void HandleException(const Exception& e) = 0;
    virtual void HandleOutOfMemory() = 0;

protected:
    ~FailureHandler() = default;
};
void SetFailureHandler(FailureHandler* handler);
