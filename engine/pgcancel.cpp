#include "pgcancel.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

bool pgCancel(PGconn* connection, int waitMs)
{
    PGcancel* cancel = PQgetCancel(connection);
    if (!cancel)
        return false;
    auto taken = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = taken->get_future();
    std::thread([cancel, taken] {
        char error[256];
        const bool sent = PQcancel(cancel, error, int(sizeof error)) == 1;
        PQfreeCancel(cancel);
        taken->set_value(sent);
    }).detach();
    if (answer.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
        return false;
    return answer.get();
}
