#include "engine/odbc/link.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sqlext.h>

// What the caller and the thread share: the calls to make, and which have
// ended. It lives as long as either side.
struct OdbcLink::Queue {
    std::mutex mutex;
    std::condition_variable work;     // a job was given, or the thread is to end
    std::condition_variable ended;    // a job has ended
    std::deque<Job> jobs;
    quint64 given = 0;                // jobs given so far
    quint64 done = 0;                 // jobs ended so far
    bool finish = false;              // end the thread once the jobs are done
    std::thread thread;

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return finish || !jobs.empty(); });
            if (jobs.empty())
                return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;   // what it shares is let go before the caller learns it ended
            lock.lock();
            ++done;
            ended.notify_all();
        }
    }
};

OdbcLink::OdbcLink(QString alias, const std::function<void(bool)>* report, WorkCheck& check)
    : m_alias(std::move(alias)), m_report(report), m_check(check), m_queue(std::make_shared<Queue>())
{
    m_queue->thread = std::thread([queue = m_queue] { queue->serve(); });
}

OdbcLink::~OdbcLink()
{
    const SQLHENV environment = this->environment;
    const SQLHDBC connection = this->connection;
    const bool connected = this->connected;
    post([=] {
        if (connected)
            SQLDisconnect(connection);
        if (connection)
            SQLFreeHandle(SQL_HANDLE_DBC, connection);
        if (environment)
            SQLFreeHandle(SQL_HANDLE_ENV, environment);
    });
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->finish = true;
    }
    m_queue->work.notify_one();
    // A call let go may still be inside the driver: the thread ends after it.
    if (m_lost)
        m_queue->thread.detach();
    else
        m_queue->thread.join();
}

void OdbcLink::post(Job job)
{
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
        ++m_queue->given;
    }
    m_queue->work.notify_one();
}

OdbcLink::Outcome OdbcLink::run(Job job, WorkStage stage, const OnStop& onStop, const std::atomic<qint64>* rows)
{
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
        ticket = ++m_queue->given;
    }
    m_queue->work.notify_one();
    QElapsedTimer sinceStop;
    bool lateDone = false;
    for (;;) {
        {
            std::unique_lock lock(m_queue->mutex);
            if (m_queue->ended.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                        [&] { return m_queue->done >= ticket; }))
                return sinceStop.isValid() ? Outcome::EndedStopped : Outcome::Ended;
        }
        const qint64 read = rows ? rows->load(std::memory_order_relaxed) : 0;
        if (sinceStop.isValid()) {
            m_check.letPaint(stage, read);   // the stop is known, and being answered
        } else {
            if (m_check.keepGoing(stage, read))
                continue;
            sinceStop.start();
            if (onStop.now)
                onStop.now();
        }
        if (!lateDone && onStop.late && sinceStop.elapsed() >= kStopGraceMs) {
            lateDone = true;
            onStop.late();
        }
        if (sinceStop.elapsed() >= onStop.capMs) {
            m_lost = true;
            return Outcome::LetGo;
        }
    }
}
