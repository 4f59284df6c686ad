#pragma once

#include "HttpFrontend.h"

#include <QByteArray>

namespace nvclass::service {

struct ServiceContext;

// The files the client downloads: the two configuration files, pictures the
// service draws (or that clients uploaded), media files and the installer.
class StaticFiles
{
public:
    explicit StaticFiles(const ServiceContext& context);

    void registerRoutes(HttpFrontend& http);

private:
    void servePicture(
        httplib::Response& response, const std::string& path, int kind, const QString& key);
    void serveChatImage(const httplib::Request& request, httplib::Response& response);
    void serveMedia(const httplib::Request& request, httplib::Response& response);

    const ServiceContext& m_context;
    QByteArray m_installer;
};

} // namespace nvclass::service
