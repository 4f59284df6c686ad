/*
 * Answers the client's downloads from memory or by generating them on request. An address captured
 * by a route becomes a key; the upload kept in SubmissionStore under that key wins, and without
 * one the picture or media bytes are made from the key. The handlers capture this object and read
 * the shared context, so both must outlive the HTTP routes.
 */
#include "StaticFiles.h"

#include <algorithm>
#include <cstdlib>

#include "ImageRenderer.h"
#include "PropertiesFiles.h"
#include "ServiceContext.h"
#include "ServiceSettings.h"
#include "ServiceUrls.h"
#include "SubmissionStore.h"

namespace nvclass::service {

namespace {

constexpr int kInstallerBytes = 256 * 1024;
constexpr int kMediaBytes = 64 * 1024;

// Ids in published addresses use only these characters.
const std::string kFileIdPattern = "([A-Za-z0-9_-]+)";

// Repeats the seed and cuts the last copy to fit: "abc" at size 7 gives "abcabca". The seed must
// not be empty, or the loop would never end.
QByteArray patternBytes(const QByteArray& seed, int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes += seed;
    bytes.truncate(size);
    return bytes;
}

void sendBytes(httplib::Response& response, const QByteArray& bytes, const QString& type)
{
    response.status = 200;
    response.set_content(bytes.constData(), size_t(bytes.size()), type.toStdString());
}

} // namespace

// The installer is filled once from the version, so a later change of updateVersion does not reach
// it. For "2.0.3" the seed is 24 bytes long, and 262,144 bytes hold 10,922 whole copies and 16
// bytes of another.
StaticFiles::StaticFiles(const ServiceContext& context)
    : m_context(context)
    , m_installer(patternBytes(
          QStringLiteral("NvClass installer %1\n").arg(context.settings.updateVersion).toUtf8(),
          kInstallerBytes))
{ }

void StaticFiles::registerRoutes(HttpFrontend& http)
{
    http.get("/narvi-servers.properties", [this](const httplib::Request&, httplib::Response& res) {
        sendBytes(res, PropertiesFiles::servers(m_context.urls), QStringLiteral("text/plain"));
    });
    // The update file is given the same m_installer that the download route sends, so anything it
    // derives from those bytes fits the download.
    http.get("/narvi-mac.properties", [this](const httplib::Request&, httplib::Response& res) {
        sendBytes(res, PropertiesFiles::update(m_context.urls, m_context.settings, m_installer),
            QStringLiteral("text/plain"));
    });
    // The version in the address only has to be digits and dots; it is not compared with
    // updateVersion, and the same bytes are sent for each.
    http.get("/dl/NvClass-[0-9.]+\\.pkg", [this](const httplib::Request&, httplib::Response& res) {
        sendBytes(res, m_installer, QStringLiteral("application/octet-stream"));
    });
    http.get("/static/avatar/(?:avatar|teacher)-" + kFileIdPattern + "\\.png",
        [this](const httplib::Request& req, httplib::Response& res) {
            // The key is the whole path, not the captured id, so that a user and a teacher with
            // the same id have different keys.
            servePicture(
                res, req.path, int(ImageRenderer::Kind::Avatar), QString::fromStdString(req.path));
        });
    http.get("/static/lesson/lesson-" + kFileIdPattern + "\\.png",
        [this](const httplib::Request& req, httplib::Response& res) {
            servePicture(res, req.path, int(ImageRenderer::Kind::LessonPicture),
                HttpFrontend::capture(req, 1));
        });
    http.get("/static/page/page-" + kFileIdPattern + "\\.png",
        [this](const httplib::Request& req, httplib::Response& res) {
            servePicture(
                res, req.path, int(ImageRenderer::Kind::Page), HttpFrontend::capture(req, 1));
        });
    // Must be registered before the general media route below: its id pattern also matches
    // "slide-x" and its suffix "png", and the first matching route takes the request.
    http.get("/static/media/slide-" + kFileIdPattern + "\\.png",
        [this](const httplib::Request& req, httplib::Response& res) {
            servePicture(
                res, req.path, int(ImageRenderer::Kind::MediaSlide), HttpFrontend::capture(req, 1));
        });
    http.get("/static/media/" + kFileIdPattern + "\\.([A-Za-z0-9]+)",
        [this](const httplib::Request& req, httplib::Response& res) { serveMedia(req, res); });
    // Ids may contain hyphens, so the size is what follows the last one: "chat-a-b-slide.png"
    // gives the id "a-b" and the size "slide".
    http.get("/static/chat/chat-" + kFileIdPattern + "-(slide|medium|normal)\\.([A-Za-z0-9]+)",
        [this](const httplib::Request& req, httplib::Response& res) { serveChatImage(req, res); });
}

// An uploaded picture is served as it was uploaded; every other picture is
// drawn from its key.
void StaticFiles::servePicture(
    httplib::Response& response, const std::string& path, int kind, const QString& key)
{
    // Uploaded pages are stored under the path of their published address, which is why the
    // request path finds them. The result is held by value, so an upload dropped meanwhile by
    // another thread does not disturb this answer.
    if (const auto file = m_context.submissions.file(QString::fromStdString(path))) {
        sendBytes(response, file->content, file->contentType);
        return;
    }
    sendBytes(response, m_context.images.png(ImageRenderer::Kind(kind), key),
        QStringLiteral("image/png"));
}

void StaticFiles::serveChatImage(const httplib::Request& request, httplib::Response& response)
{
    const QString imageId = HttpFrontend::capture(request, 1);
    const QString size = HttpFrontend::capture(request, 2);
    // All three sizes look up the one upload by its id. When it was never stored or has been
    // dropped for space, a picture drawn from the id is sent instead of an error.
    const auto original = m_context.submissions.file(SubmissionStore::chatImageKey(imageId));
    if (size == QLatin1String("normal")) {
        // The upload goes out with its own content type; the suffix in the address plays no part.
        if (original)
            sendBytes(response, original->content, original->contentType);
        else
            sendBytes(response, m_context.images.png(ImageRenderer::Kind::ChatNormal, imageId),
                QStringLiteral("image/png"));
        return;
    }
    const ImageRenderer::Kind kind = size == QLatin1String("slide")
        ? ImageRenderer::Kind::ChatSlide
        : ImageRenderer::Kind::ChatMedium;
    // The smaller sizes of an uploaded picture are made from the upload.
    const QByteArray bytes = original ? m_context.images.scaledPng(original->content, kind, imageId)
                                      : m_context.images.png(kind, imageId);
    sendBytes(response, bytes, QStringLiteral("image/png"));
}

void StaticFiles::serveMedia(const httplib::Request& request, httplib::Response& response)
{
    // An upload is sent whole, so "?bytes=N" has no effect on it.
    if (const auto file = m_context.submissions.file(QString::fromStdString(request.path))) {
        sendBytes(response, file->content, file->contentType);
        return;
    }
    const QString suffix = HttpFrontend::capture(request, 2);
    const QString type = suffix == QLatin1String("mp4") ? QStringLiteral("video/mp4")
                                                        : QStringLiteral("audio/mpeg");
    // "?bytes=N" asks for a file of another size (benchmarks), up to 8 MiB.
    const int bytes = request.has_param("bytes")
        ? std::clamp(std::atoi(request.get_param_value("bytes").c_str()), 1, 8 * 1024 * 1024)
        : kMediaBytes;
    sendBytes(response, patternBytes(request.path.c_str(), bytes), type);
}

} // namespace nvclass::service
