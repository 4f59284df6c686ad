#pragma once

#include "HttpFrontend.h"

#include <QJsonObject>
#include <QSize>

namespace nvclass::service {

struct ServiceContext;

// Multipart uploads: chat pictures, courseware pages, audio and video, and the
// course error report. Files are kept in memory; pictures are served again
// under the addresses the answers and the classroom messages publish.
class UploadApi
{
public:
    explicit UploadApi(const ServiceContext& context);

    void registerRoutes(HttpFrontend& http);

private:
    void chatImage(const httplib::Request& request, httplib::Response& response);
    void pages(const httplib::Request& request, httplib::Response& response);
    void media(const httplib::Request& request, httplib::Response& response, const QString& type);
    void errorReport(const httplib::Request& request, httplib::Response& response);

    QJsonObject chatImageMessage(
        const QString& imageId, const QSize& declared, const QString& suffix) const;

    const ServiceContext& m_context;
};

} // namespace nvclass::service
