// A blocking library call made off the window's thread: a connect that
// resolves a name, a cancel request that connects, a driver call that does not
// return until the server answers. The caller waits for it a few
// milliseconds at a time (letting the window paint between waits) and may
// leave: the call then ends on its own thread, which lets its result go.
// Everything the call uses belongs to it, so a caller that left, or a
// program that ended, leaves nothing the thread could touch. Whatever the
// call fails with stays on its thread until the caller takes it, as an
// engine failure (raiseThreadFailure).
#pragma once

#include "engine/threadfailure.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace offthread {

// Calls whose caller left and that have not returned yet.
std::atomic<int>& leftRunning();

}  // namespace offthread

template <typename T>
class OffThreadCall {
public:
    // work(left) runs on a thread of its own; left turns true once the
    // caller leaves, for work that can give up early. release lets go of a
    // result no one takes. Raises std::system_error when no thread can be had.
    OffThreadCall(std::function<T(const std::atomic<bool>& left)> work, std::function<void(T&)> release = {})
        : m_state(std::make_shared<State>())
    {
        m_state->release = std::move(release);
        std::thread([state = m_state, work = std::move(work)] {
            std::optional<T> value;
            std::exception_ptr failure;
            try {
                value = work(state->left);
            } catch (...) {
                failure = std::current_exception();
            }
            std::unique_lock lock(state->mutex);
            if (state->left) {
                lock.unlock();
                try {
                    if (value && state->release)
                        state->release(*value);
                } catch (...) {
                    // No one is left to tell.
                }
                --offthread::leftRunning();
                return;
            }
            state->value = std::move(value);
            state->failure = failure;
            state->ended = true;
            state->endedSignal.notify_all();
        }).detach();
    }

    // Leaves a call not taken.
    ~OffThreadCall() { leave(); }
    OffThreadCall(const OffThreadCall&) = delete;
    OffThreadCall& operator=(const OffThreadCall&) = delete;

    // Waits ms at most; true once the call has returned.
    bool waitFor(int ms)
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->endedSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_state->ended; });
    }

    // The call's result, or its failure raised as an EDBEngineError (out of
    // memory as "Out of memory"); once it has returned.
    T take()
    {
        std::unique_lock lock(m_state->mutex);
        m_taken = true;
        if (m_state->failure) {
            const std::exception_ptr failure = m_state->failure;
            lock.unlock();
            raiseThreadFailure(failure);
        }
        return std::move(*m_state->value);
    }

    // Stops waiting: a result already there is let go now, a call still
    // running lets its own go when it returns.
    void leave()
    {
        if (m_taken || !m_state)
            return;
        m_taken = true;
        std::unique_lock lock(m_state->mutex);
        if (!m_state->ended) {
            ++offthread::leftRunning();
            m_state->left = true;
            return;
        }
        if (m_state->value && m_state->release)
            m_state->release(*m_state->value);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable endedSignal;
        bool ended = false;
        std::optional<T> value;
        std::exception_ptr failure;
        std::atomic<bool> left{false};
        std::function<void(T&)> release;
    };
    std::shared_ptr<State> m_state;
    bool m_taken = false;
};
