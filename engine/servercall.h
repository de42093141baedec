// One call to a server as the engine's onServerCall sees it: told as it
// starts and again as it ends, so the wait cursor stays for the whole call
// and counts its time from its end. Every server engine wraps its calls so.
#pragma once

#include <functional>

class ServerCall {
public:
    explicit ServerCall(const std::function<void(bool)>* report) : m_report(report) { tell(true); }
    ~ServerCall() { tell(false); }
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

private:
    void tell(bool starts) const
    {
        if (m_report && *m_report)
            (*m_report)(starts);
    }
    const std::function<void(bool)>* m_report;
};
