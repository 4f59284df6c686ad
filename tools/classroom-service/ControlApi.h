#pragma once

#include "HttpFrontend.h"

namespace nvclass::service {

struct ServiceContext;

// The test controls over HTTP, under /_control/ (never logged, never faulted).
// The same controls exist as C++ calls on ClassroomService for in-process tests.
class ControlApi
{
public:
    explicit ControlApi(const ServiceContext& context);

    void registerRoutes(HttpFrontend& http);

private:
    void setFault(const httplib::Request& request, httplib::Response& response);
    void clearFaults(const httplib::Request& request, httplib::Response& response);
    void setReplyRule(const httplib::Request& request, httplib::Response& response);
    void inject(const httplib::Request& request, httplib::Response& response);
    void close(const httplib::Request& request, httplib::Response& response);

    const ServiceContext& m_context;
};

} // namespace nvclass::service
