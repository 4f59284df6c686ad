#pragma once

#include "ClassroomService.h"

#include <QObject>
#include <QThread>

namespace nvclass::bench {

// The local classroom service on a thread of its own, as a separate process
// would run it, so that the load a benchmark drives does not hold up the
// service's relay.
class ServiceThread
{
public:
    ServiceThread() = default;
    ~ServiceThread();
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // Starts the service with `settings`; an empty answer, or why it could not.
    QString Start(const service::ServiceSettings& settings);
    // The running service's addresses (Start answered empty).
    const service::ServiceUrls& Urls() const { return m_service->urls(); }

private:
    QThread m_thread;
    QObject m_home;
    service::ClassroomService* m_service = nullptr;
};

} // namespace nvclass::bench
