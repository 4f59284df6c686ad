#pragma once

#include "HttpFrontend.h"

namespace nvclass::service {

struct ServiceContext;

// The web requests around a lesson: joining the room (which hands out the
// classroom token), the media key, the teacher's information, the device
// report, and the lesson feedback with its check.
class RoomApi
{
public:
    explicit RoomApi(const ServiceContext& context);

    void registerRoutes(HttpFrontend& http);

private:
    void join(const httplib::Request& request, httplib::Response& response);
    void mediaKey(const httplib::Request& request, httplib::Response& response);
    void teacherInfo(const httplib::Request& request, httplib::Response& response);
    void deviceReport(const httplib::Request& request, httplib::Response& response);
    void feedbackCheck(const httplib::Request& request, httplib::Response& response);
    void addFeedback(const httplib::Request& request, httplib::Response& response);

    const ServiceContext& m_context;
};

} // namespace nvclass::service
