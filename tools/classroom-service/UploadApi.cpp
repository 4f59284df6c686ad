/*
 * Takes multipart uploads from clients, stores their files and tells the classroom about them. A
 * handler checks the form fields, takes an id from SubmissionStore, stores the content under the
 * key StaticFiles will look up, fills in the HTTP answer and then passes the news to the room
 * through inHub. Files are stored before the room hears of them, so a client that fetches an
 * announced address at once can find its file. Error reports stop at the store and reach no room.
 */
#include "UploadApi.h"

#include "ClassroomHub.h"
#include "Courseware.h"
#include "Envelope.h"
#include "HttpReply.h"
#include "ImageRenderer.h"
#include "Room.h"
#include "ServiceContext.h"
#include "ServiceUrls.h"
#include "SubmissionStore.h"

#include <QFileInfo>

namespace nvclass::service {

namespace {

// A missing part and an empty one both give an empty string, so callers need a single check.
QString field(const httplib::Request& request, const char* name)
{
    return request.has_file(name) ? QString::fromStdString(request.get_file_value(name).content)
                                  : QString();
}

QList<httplib::MultipartFormData> fileParts(const httplib::Request& request)
{
    QList<httplib::MultipartFormData> parts;
    // A form may repeat the "file" part; parts of equal name keep the order in which they were
    // sent, and pages and media are numbered in that order.
    const auto range = request.files.equal_range("file");
    for (auto it = range.first; it != range.second; ++it)
        parts.append(it->second);
    return parts;
}

StoredFile storedFile(const httplib::MultipartFormData& part)
{
    return { QByteArray::fromStdString(part.content), QString::fromStdString(part.content_type) };
}

QString suffixOf(const httplib::MultipartFormData& part, const QString& fallback)
{
    // The suffix becomes part of a published address, so one with other characters than letters
    // and digits is replaced: "Talk.MP3" gives "mp3", while "a.m-p" or a name without a dot gives
    // the fallback.
    const QString suffix = QFileInfo(QString::fromStdString(part.filename)).suffix().toLower();
    const bool plain = !suffix.isEmpty()
        && std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber(); });
    return plain ? suffix : fallback;
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The parts every upload names besides its files.
bool hasRoomAndUser(const httplib::Request& request, httplib::Response& response)
{
    // Writes the refusal itself; a caller that gets false must return and leave the response
    // alone.
    if (field(request, "roomId").isEmpty() || field(request, "userId").isEmpty()) {
        HttpReply::refusal(
            response, QStringLiteral("PARAM_ERROR"), QStringLiteral("缺少 roomId 或 userId"));
        return false;
    }
    return true;
}

} // namespace

UploadApi::UploadApi(const ServiceContext& context)
    : m_context(context)
{ }

void UploadApi::registerRoutes(HttpFrontend& http)
{
    using Req = httplib::Request;
    using Res = httplib::Response;
    http.post("/api/upload/chat", [this](const Req& req, Res& res) { chatImage(req, res); });
    http.post("/api/upload/presentation", [this](const Req& req, Res& res) { pages(req, res); });
    http.post("/api/upload/audio",
        [this](const Req& req, Res& res) { media(req, res, QStringLiteral("audio")); });
    http.post("/api/upload/video",
        [this](const Req& req, Res& res) { media(req, res, QStringLiteral("video")); });
    http.post(
        "/courseware/error/report", [this](const Req& req, Res& res) { errorReport(req, res); });
}

// The answer names the picture; the "transcoded" picture then reaches the
// uploader as message 421 on its classroom connection.
void UploadApi::chatImage(const httplib::Request& request, httplib::Response& response)
{
    const QList<httplib::MultipartFormData> files = fileParts(request);
    if (files.isEmpty()) {
        HttpReply::refusal(response, QStringLiteral("PARAM_ERROR"), QStringLiteral("没有图片"));
        return;
    }
    if (!hasRoomAndUser(request, response))
        return;
    const httplib::MultipartFormData& file = files.first();
    const QByteArray content = QByteArray::fromStdString(file.content);
    // The size is checked before anything is stored or decoded. Content without a valid size is no
    // picture, yet it is let through and later announced with the standard sizes.
    const QSize declared = ImageRenderer::declaredSize(content);
    if (declared.isValid() && !m_context.images.mayDecode(declared)) {
        HttpReply::refusal(response, QStringLiteral("IMAGE_TOO_LARGE"),
            QStringLiteral("图片尺寸过大 (%1)").arg(sizeText(declared)));
        return;
    }
    const QString imageId = m_context.submissions.nextId(QStringLiteral("img"));
    m_context.submissions.putFile(SubmissionStore::chatImageKey(imageId), storedFile(file));
    HttpReply::success(response,
        QJsonArray { QJsonObject { { QStringLiteral("imageId"), imageId },
            { QStringLiteral("fileName"), QString::fromStdString(file.filename) } } });

    const QJsonObject image
        = chatImageMessage(imageId, declared, suffixOf(file, QStringLiteral("png")));
    const QString roomId = field(request, "roomId");
    const QString userId = field(request, "userId");
    // The lambda holds copies of its values, so it does not depend on the request. The room is
    // looked up inside the hub; if it does not exist, the upload stays stored and the answer is
    // still a success, but nothing is announced.
    m_context.inHub([roomId, userId, image](ClassroomHub& hub) {
        if (Room* room = hub.room(roomId))
            room->announceChatImage(userId, image);
    });
}

// `declared` is the upload's own size, invalid when it is no picture.
QJsonObject UploadApi::chatImageMessage(
    const QString& imageId, const QSize& declared, const QString& suffix) const
{
    const QSize normal
        = declared.isValid() ? declared : ImageRenderer::sizeOf(ImageRenderer::Kind::ChatNormal);
    // The sizes are boxes that the picture is fitted into with its proportions kept: 2000x1000 in
    // a box of 200x200 would be reported as "200x100". A picture smaller than the box is reported
    // enlarged.
    const auto scaled = [&](ImageRenderer::Kind kind) {
        return declared.isValid() ? normal.scaled(ImageRenderer::sizeOf(kind), Qt::KeepAspectRatio)
                                  : ImageRenderer::sizeOf(kind);
    };
    const ServiceUrls& urls = m_context.urls;
    // The two smaller addresses end in "png" because StaticFiles makes those sizes as PNG; only
    // the normal one keeps the upload's suffix, as it is served unchanged.
    return QJsonObject {
        { QStringLiteral("imageId"), imageId },
        { QStringLiteral("slideUrl"),
            urls.chatImage(imageId, QStringLiteral("slide"), QStringLiteral("png")) },
        { QStringLiteral("slideSize"), sizeText(scaled(ImageRenderer::Kind::ChatSlide)) },
        { QStringLiteral("mediumUrl"),
            urls.chatImage(imageId, QStringLiteral("medium"), QStringLiteral("png")) },
        { QStringLiteral("mediumSize"), sizeText(scaled(ImageRenderer::Kind::ChatMedium)) },
        { QStringLiteral("normalUrl"), urls.chatImage(imageId, QStringLiteral("normal"), suffix) },
        { QStringLiteral("normalSize"), sizeText(normal) },
        { QStringLiteral("timestamp"), Envelope::nowMs() },
    };
}

// One new page per file; the room reports their conversion and then lists them.
void UploadApi::pages(const httplib::Request& request, httplib::Response& response)
{
    if (!hasRoomAndUser(request, response))
        return;
    const QString roomId = field(request, "roomId");
    QStringList ids;
    QStringList slides;
    QJsonArray answer;
    for (const httplib::MultipartFormData& file : fileParts(request)) {
        // The room id and a number from the shared counter make the page id, such as "r1-u5" for
        // room "r1".
        const QString id = m_context.submissions.nextId(roomId + QStringLiteral("-u"));
        const QString slide = m_context.urls.page(id);
        // Cutting off the base leaves the path, here "/static/page/page-r1-u5.png", which is the
        // key servePicture searches with. The address must therefore begin with exactly this base.
        m_context.submissions.putFile(
            slide.mid(m_context.urls.httpBase().size()), storedFile(file));
        // Both lists grow together, so an index means the same page in each.
        ids.append(id);
        slides.append(slide);
        answer.append(QJsonObject { { QStringLiteral("presentationId"), id } });
    }
    // A form without files is not refused here, unlike a chat upload: it gets an empty array.
    HttpReply::success(response, answer);
    m_context.inHub([roomId, ids, slides](ClassroomHub& hub) {
        if (Room* room = hub.room(roomId))
            room->convertUploadedPages(ids, slides);
    });
}

// Serves both the audio and the video route; the type comes from the route, not from the file's
// content.
void UploadApi::media(
    const httplib::Request& request, httplib::Response& response, const QString& type)
{
    if (!hasRoomAndUser(request, response))
        return;
    const QString roomId = field(request, "roomId");
    QList<Medium> added;
    QJsonArray answer;
    for (const httplib::MultipartFormData& file : fileParts(request)) {
        const QString id = m_context.submissions.nextId(roomId + QStringLiteral("-m"));
        const QString url = m_context.urls.mediaFile(id,
            suffixOf(file,
                type == QLatin1String("audio") ? QStringLiteral("mp3") : QStringLiteral("mp4")));
        // Only the media file is stored. Its slide address has no upload behind it, so StaticFiles
        // draws that picture from the media id.
        m_context.submissions.putFile(url.mid(m_context.urls.httpBase().size()), storedFile(file));
        added.append({ id, type, m_context.urls.mediaSlide(id), url, 0 });
        answer.append(QJsonObject { { QStringLiteral("mediaId"), id } });
    }
    HttpReply::success(response, answer);
    m_context.inHub([roomId, added](ClassroomHub& hub) {
        // One lookup covers the whole batch, and the media are added in the order they were
        // uploaded.
        Room* room = hub.room(roomId);
        for (const Medium& medium : added) {
            if (room)
                room->addUploadedMedium(medium);
        }
    });
}

// Any JSON object tells the client that the report arrived.
void UploadApi::errorReport(const httplib::Request& request, httplib::Response& response)
{
    if (!hasRoomAndUser(request, response))
        return;
    for (const httplib::MultipartFormData& file : fileParts(request)) {
        // Keys such as "report:7" match neither a request path nor a chat key, so the static
        // routes cannot serve a report. Reports still count towards the shared byte budget and can
        // push out older uploads.
        m_context.submissions.putFile(
            m_context.submissions.nextId(QStringLiteral("report:")), storedFile(file));
    }
    HttpReply::success(response);
}

} // namespace nvclass::service
