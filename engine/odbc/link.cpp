#include "engine/odbc/link.h"

#include "engine/odbc/handles.h"

#include "engine/threadfailure.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <sqlext.h>

namespace {

std::atomic<int> g_lettingGo{0};

// Set as the program ends (exit's handlers run): a thread left to end on its
// own then takes no further job, for the driver manager and the drivers may
// be torn down around it.
std::atomic<bool> g_programEnding{false};

void watchProgramEnd()
{
    static const bool watching = [] {
        std::atexit([] { g_programEnding = true; });
        return true;
    }();
    (void)watching;
}

}  // namespace

// What the caller and the thread share: the calls to make, and which have
// ended. It lives as long as either side.
struct OdbcLink::Queue {
    std::mutex mutex;
    std::condition_variable work;     // a job was given, or the thread is to end
    std::condition_variable ended;    // a job has ended, or the thread has
    std::deque<Job> jobs;
    quint64 given = 0;                // jobs given so far
    quint64 done = 0;                 // jobs ended so far
    bool finish = false;              // end the thread once the jobs are done
    bool exited = false;              // the thread has taken its last job
    bool leftAlone = false;           // the link is gone and no longer waits for the thread
    int cancels = 0;                  // cancels of a call still inside the driver (cancelOffThread)
    std::thread thread;

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // No job while a cancel is inside the driver: the next job may
            // free the very handle the cancel was given.
            work.wait(lock, [this] { return (finish || !jobs.empty()) && cancels == 0; });
            if (jobs.empty() || (leftAlone && g_programEnding))
                break;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A job given with post() has no one to tell; run() wraps its own.
            }
            job = nullptr;   // what it shares is let go before the caller learns it ended
            lock.lock();
            ++done;
            ended.notify_all();
        }
        exited = true;
        if (leftAlone)
            --g_lettingGo;
        ended.notify_all();
    }
};

OdbcLink::State OdbcLink::state() const
{
    if (m_lost)
        return State::Lost;
    return m_calling ? State::Calling : State::Ready;
}

bool OdbcLink::invariantsHold() const
{
    std::lock_guard lock(m_queue->mutex);
    const bool queueSound = m_queue->thread.joinable() && !m_queue->finish && !m_queue->exited
                            && m_queue->done <= m_queue->given;
    const bool handlesSound = (!connected || connection != SQL_NULL_HDBC)
                              && (connection == SQL_NULL_HDBC || environment != SQL_NULL_HENV);
    if (!queueSound || !handlesSound)
        return false;
    switch (state()) {
    case State::Ready:
        return m_queue->done >= m_lastCall;
    case State::Calling:
        return m_queue->given >= m_lastCall;
    case State::Lost:
        return !m_calling;
    }
    return false;
}

int OdbcLink::lettingGo()
{
    return g_lettingGo.load();
}

OdbcLink::OdbcLink(QString alias, const std::function<void(bool)>* report, WorkCheck& check)
    : m_alias(std::move(alias)), m_report(report), m_check(check), m_queue(std::make_shared<Queue>())
{
    watchProgramEnd();
    m_queue->thread = std::thread([queue = m_queue] { queue->serve(); });
}

OdbcLink::~OdbcLink()
{
    const SQLHENV environment = this->environment;
    const SQLHDBC connection = this->connection;
    const bool connected = this->connected;
    try {
        post([=] { odbcReleaseHandles(environment, connection, connected); });
    } catch (...) {
        // No memory to give the job: the handles are left to the program's end.
    }
    std::unique_lock lock(m_queue->mutex);
    m_queue->finish = true;
    m_queue->work.notify_one();
    // A call let go is still inside the driver; any other is awaited for as
    // long as a stop may take.
    if (!m_lost)
        m_queue->ended.wait_for(lock, std::chrono::milliseconds(kStopCapMs), [this] { return m_queue->exited; });
    if (m_queue->exited) {
        lock.unlock();
        m_queue->thread.join();
        return;
    }
    m_queue->leftAlone = true;
    ++g_lettingGo;
    lock.unlock();
    m_queue->thread.detach();
}

void OdbcLink::cancelOffThread(Job cancel)
{
    {
        std::lock_guard lock(m_queue->mutex);
        ++m_queue->cancels;
    }
    ++g_lettingGo;
    const auto ended = [queue = m_queue] {
        {
            std::lock_guard lock(queue->mutex);
            --queue->cancels;
        }
        --g_lettingGo;
        queue->work.notify_all();
    };
    try {
        std::thread([cancel = std::move(cancel), ended] {
            if (!g_programEnding)
                cancel();
            ended();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the stop then waits its cap and lets the call go.
        ended();
    }
}

void OdbcLink::post(Job job)
{
    Q_ASSERT(invariantsHold());
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
        ++m_queue->given;
    }
    m_queue->work.notify_one();
    Q_ASSERT(invariantsHold());
}

OdbcLink::Outcome OdbcLink::run(Job job, const StopPolicy& policy, const StopMeans& means,
                                const std::atomic<qint64>* rows)
{
    Q_ASSERT(invariantsHold());
    Q_ASSERT(state() == State::Ready);
    // What the job failed with, kept for the caller; the job owns it, so a
    // job let go keeps it to itself.
    auto failure = std::make_shared<std::exception_ptr>();
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back([job = std::move(job), failure] {
            try {
                job();
            } catch (...) {
                *failure = std::current_exception();
            }
        });
        ticket = ++m_queue->given;
    }
    m_lastCall = ticket;
    m_calling = true;
    // Out of Calling however run() leaves, a failure of the check's included.
    struct EndCall {
        bool& calling;
        ~EndCall() { calling = false; }
    } endCall{m_calling};
    m_queue->work.notify_one();
    QElapsedTimer sinceStop;
    bool lateDone = false;
    for (;;) {
        {
            std::unique_lock lock(m_queue->mutex);
            if (m_queue->ended.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                        [&] { return m_queue->done >= ticket; })) {
                lock.unlock();
                m_calling = false;
                Q_ASSERT(invariantsHold());
                if (*failure)
                    raiseThreadFailure(*failure);
                return sinceStop.isValid() ? Outcome::EndedStopped : Outcome::Ended;
            }
        }
        const qint64 read = rows ? rows->load(std::memory_order_relaxed) : 0;
        if (sinceStop.isValid() || policy.onStop == OnStop::Unasked) {
            m_check.letPaint(policy.stage, read);   // the stop is known, and being answered
            if (!sinceStop.isValid())
                continue;
        } else {
            if (m_check.keepGoing(policy.stage, read))
                continue;
            sinceStop.start();
            if (policy.onStop == OnStop::Cancel && means.cancel)
                means.cancel();
            if (policy.onStop == OnStop::Leave && means.leave)
                means.leave();
        }
        if (!lateDone && policy.onStop == OnStop::Leave && means.cancel && sinceStop.elapsed() >= kStopGraceMs) {
            lateDone = true;
            means.cancel();
        }
        if (sinceStop.elapsed() >= policy.capMs) {
            m_lost = true;
            m_calling = false;
            Q_ASSERT(invariantsHold());
            return Outcome::LetGo;
        }
    }
}
