#pragma once

#include "HttpFaults.h"
#include "RequestLog.h"
#include "ServiceSettings.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace nvclass::service {

// The HTTP side of the service: one cpp-httplib server on its own threads.
// Every route goes through `handle`, which logs the request and applies the
// faults that tests have set for its path before the route's handler runs.
// Handlers run on the server's worker threads.
class HttpFrontend
{
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    HttpFrontend(const ServiceSettings& settings, RequestLog& log, HttpFaults& faults);
    ~HttpFrontend();

    // Routes of the client's web interface: logged, and subject to faults.
    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    // Routes of the control API: neither logged nor faulted.
    void controlGet(const std::string& pattern, Handler handler);
    void controlPost(const std::string& pattern, Handler handler);

    // Binds the port (known from then on); `listen` then starts serving.
    bool bind(QString* error);
    void listen();
    void stop();
    quint16 port() const { return m_port; }

    // Waits `ms`, ending early when the service stops; false when it stopped.
    bool pause(int ms);

    static QString capture(const httplib::Request& request, int index);
    static QString param(const httplib::Request& request, const char* name);

private:
    void handle(
        const httplib::Request& request, httplib::Response& response, const Handler& handler);
    void logRequest(const httplib::Request& request);
    void applyFault(const HttpFault& fault, const httplib::Request& request,
        httplib::Response& response, const Handler& handler);
    void stream(const HttpFault& fault, httplib::Response& response);
    void trickle(const HttpFault& fault, const httplib::Request& request,
        httplib::Response& response, const Handler& handler);

    const ServiceSettings& m_settings;
    RequestLog& m_log;
    HttpFaults& m_faults;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    quint16 m_port = 0;

    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    std::atomic<bool> m_stopAccepting { false };
};

} // namespace nvclass::service
