#include "HttpWorkerPool.h"

#include <QLoggingCategory>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcWorkers, "nvclass.service.http", QtInfoMsg)

namespace {

// How often a waiting accept looks whether the service stops.
constexpr std::chrono::milliseconds kStopCheck(50);

} // namespace

HttpWorkerPool::HttpWorkerPool(size_t maxThreads, const std::atomic<bool>& stopping)
    : m_maxThreads(qMax<size_t>(1, maxThreads))
    , m_stopping(stopping)
{ }

HttpWorkerPool::~HttpWorkerPool()
{
    shutdown();
}

void HttpWorkerPool::enqueue(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // One line per flood: it is reported again once half the workers are free.
    if (m_tasks.size() + m_busy <= m_maxThreads / 2)
        m_reportedFull = false;
    while (m_tasks.size() + m_busy >= m_maxThreads && !m_stopping) {
        if (!m_reportedFull) {
            qCWarning(lcWorkers) << "all" << m_maxThreads
                                 << "HTTP connections are busy; new ones wait to be accepted";
            m_reportedFull = true;
        }
        m_taskDone.wait_for(lock, kStopCheck);
    }
    m_tasks.push_back(std::move(task));
    if (m_tasks.size() > m_waiting && m_threads.size() < m_maxThreads)
        m_threads.emplace_back([this] { work(); });
    m_taskAdded.notify_one();
}

// Tasks still queued run first: they close their connections at once, as the
// server has stopped.
void HttpWorkerPool::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shutdown = true;
    }
    m_taskAdded.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void HttpWorkerPool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    forever
    {
        ++m_waiting;
        m_taskAdded.wait(lock, [this] { return !m_tasks.empty() || m_shutdown; });
        --m_waiting;
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        ++m_busy;
        lock.unlock();
        task();
        lock.lock();
        --m_busy;
        m_taskDone.notify_one();
    }
}

} // namespace nvclass::service
