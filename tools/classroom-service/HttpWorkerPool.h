#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nvclass::service {

// The worker threads of the HTTP side: cpp-httplib hands every accepted
// connection over as one task, which holds its worker until the connection
// closes. Threads are started as connections need them, up to `maxThreads`,
// so that idle or slow connections do not leave new ones waiting behind them.
// With every worker busy the accepting thread waits (until `stopping` is set),
// and further connections stay in the system's backlog instead of piling up.
class HttpWorkerPool : public httplib::TaskQueue
{
public:
    HttpWorkerPool(size_t maxThreads, const std::atomic<bool>& stopping);
    ~HttpWorkerPool() override;

    void enqueue(std::function<void()> task) override;
    void shutdown() override;

private:
    void work();

    const size_t m_maxThreads;
    const std::atomic<bool>& m_stopping;
    std::mutex m_mutex;
    std::condition_variable m_taskAdded;
    std::condition_variable m_taskDone;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    size_t m_busy = 0;
    size_t m_waiting = 0; // threads waiting for a task
    bool m_shutdown = false;
    bool m_reportedFull = false;
};

} // namespace nvclass::service
