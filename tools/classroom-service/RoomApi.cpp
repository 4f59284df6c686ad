/*
 * Answers the HTTP requests a client makes around a lesson, from getting a classroom token to
 * rating the teacher. Each route leads to a private method that reads the query, the path captures
 * or a JSON body, consults the shared ServiceContext and replies through HttpReply. A refusal
 * returns at once, so the code after a check can rely on it. Only the device report reaches a live
 * Room, and it goes through the hub.
 */
#include "RoomApi.h"

#include "ClassroomHub.h"
#include "HttpReply.h"
#include "MediaTokens.h"
#include "ParticipantName.h"
#include "Room.h"
#include "SeedData.h"
#include "ServiceContext.h"
#include "ServiceSettings.h"
#include "ServiceUrls.h"
#include "SubmissionStore.h"
#include "TokenStore.h"

#include <QDateTime>

namespace nvclass::service {

namespace {

// The group stops at a slash, so each use matches one path segment and yields one numbered
// capture. User, teacher and school ids go through it too; an id with a dot, for example, does not
// match the route.
const std::string kRoomIdPattern = "([A-Za-z0-9_-]+)";

// Likes the teacher collected before the lessons of this run.
constexpr int kTeacherLikes = 7;

} // namespace

RoomApi::RoomApi(const ServiceContext& context)
    : m_context(context)
{ }

// The handlers capture this, so the object must outlive the frontend's use of the routes. Captures
// count from 1 in path order: in /api/media/key/room/r1/u2/token, 1 is r1 and 2 is u2. A group
// added in front would shift the numbers the handlers read.
void RoomApi::registerRoutes(HttpFrontend& http)
{
    using Req = httplib::Request;
    using Res = httplib::Response;
    http.get("/api/room/join", [this](const Req& req, Res& res) { join(req, res); });
    http.get("/api/media/key/room/" + kRoomIdPattern + "/" + kRoomIdPattern + "/token",
        [this](const Req& req, Res& res) { mediaKey(req, res); });
    http.get("/api/teachers/" + kRoomIdPattern + "/info",
        [this](const Req& req, Res& res) { teacherInfo(req, res); });
    http.post(
        "/api/statistics/login", [this](const Req& req, Res& res) { deviceReport(req, res); });
    const std::string lesson
        = "/api/schools/" + kRoomIdPattern + "/sessions/" + kRoomIdPattern + "/comments";
    http.get(lesson + "/" + kRoomIdPattern,
        [this](const Req& req, Res& res) { feedbackCheck(req, res); });
    http.post(lesson, [this](const Req& req, Res& res) { addFeedback(req, res); });
}

// The member of the lesson's school with the room's password gets a token for
// the classroom WebSocket of that room.
void RoomApi::join(const httplib::Request& request, httplib::Response& response)
{
    const QString roomId = HttpFrontend::param(request, "roomId");
    const QString userId = HttpFrontend::param(request, "userId");
    const Lesson* lesson = m_context.seed.lessonByRoom(roomId);
    if (!lesson) {
        HttpReply::refusal(
            response, QStringLiteral("ROOM_NOT_FOUND"), QStringLiteral("教室不存在"));
        return;
    }
    // Comes before the user lookup, so a wrong password gets the same answer whatever user id is
    // sent.
    if (HttpFrontend::param(request, "password") != lesson->roomPassword) {
        HttpReply::refusal(
            response, QStringLiteral("PASSWORD_ERROR"), QStringLiteral("教室密码错误"));
        return;
    }
    // A member of another school gets the same refusal as an unknown id.
    const SchoolMember* member = m_context.seed.memberByUserId(userId);
    if (!member || member->schoolId != lesson->schoolId) {
        HttpReply::refusal(
            response, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("您不是本课堂的成员"));
        return;
    }
    // The client connects under the name answered here.
    const QString fullName
        = ParticipantName::resolve(*member, HttpFrontend::param(request, "fullName"),
            QStringLiteral("room join of user %1 in room %2").arg(userId, roomId));
    HttpReply::success(response,
        QJsonObject {
            { QStringLiteral("fullName"), fullName },
            { QStringLiteral("roomType"), QStringLiteral("live") },
            { QStringLiteral("userId"), userId },
            { QStringLiteral("roomId"), roomId },
            { QStringLiteral("token"), m_context.tokens.issue(roomId, userId) },
        });
}

// The media service's own format: no envelope. With a media server, the key
// is a pair of tokens it signed for this room, and only members of the
// lesson's school get one.
void RoomApi::mediaKey(const httplib::Request& request, httplib::Response& response)
{
    const QString roomId = HttpFrontend::capture(request, 1);
    const QString userId = HttpFrontend::capture(request, 2);
    const ServiceSettings& settings = m_context.settings;
    // Without a server URL, the reply at the end is built from the path alone, with no lookup: r1
    // and u2 give "key-r1-u2".
    if (!settings.mediaServerUrl.isEmpty()) {
        const Lesson* lesson = m_context.seed.lessonByRoom(roomId);
        const SchoolMember* member = m_context.seed.memberByUserId(userId);
        if (!lesson || !member || member->schoolId != lesson->schoolId) {
            HttpReply::json(response,
                QJsonObject { { QStringLiteral("error"), QStringLiteral("not a member") } });
            return;
        }
        // An absolute time in seconds: at 1000000 with a lifetime of 3600, the key expires at
        // 1003600. The key is made from room and expiry, so the user id matters only for the
        // membership check above.
        const qint64 expiry = QDateTime::currentSecsSinceEpoch() + settings.mediaKeyLifetimeSec;
        HttpReply::json(response,
            QJsonObject {
                { QStringLiteral("channelKey"), m_context.mediaTokens.channelKey(roomId, expiry) },
                { QStringLiteral("appId"), settings.mediaServerUrl } });
        return;
    }
    HttpReply::json(response,
        QJsonObject {
            { QStringLiteral("channelKey"), QStringLiteral("key-%1-%2").arg(roomId, userId) },
            { QStringLiteral("appId"), QStringLiteral("nvclass-local") } });
}

void RoomApi::teacherInfo(const httplib::Request& request, httplib::Response& response)
{
    const QString teacherId = HttpFrontend::capture(request, 1);
    const SchoolMember* teacher = m_context.seed.teacher(teacherId);
    if (!teacher) {
        HttpReply::refusal(
            response, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("老师不存在"));
        return;
    }
    HttpReply::success(response,
        QJsonObject { { QStringLiteral("teacherName"), teacher->nickName },
            { QStringLiteral("likeCount"), kTeacherLikes },
            { QStringLiteral("avatarUrl"), m_context.urls.teacherAvatar(teacherId) } });
}

// Kept by the room, which hands the reports out on the device requests.
void RoomApi::deviceReport(const httplib::Request& request, httplib::Response& response)
{
    bool valid = false;
    const QJsonObject report = HttpReply::jsonBody(request.body, &valid);
    // toString gives an empty string for a value that is not a JSON string, so a numeric userId is
    // refused like a missing one.
    const QString roomId = report.value(QStringLiteral("roomId")).toString();
    const QString userId = report.value(QStringLiteral("userId")).toString();
    if (!valid || roomId.isEmpty() || userId.isEmpty()) {
        HttpReply::refusal(
            response, QStringLiteral("PARAM_ERROR"), QStringLiteral("需要 userId 与 roomId"));
        return;
    }
    // Rooms live on the Qt thread, so the hub runs this work. The lambda holds copies and does not
    // depend on the request. The reply does not tell whether the room was found; a report for an
    // unknown room is dropped.
    m_context.inHub([roomId, userId, report](ClassroomHub& hub) {
        if (Room* room = hub.room(roomId))
            room->storeDeviceReport(userId, report);
    });
    HttpReply::success(response);
}

// "key" -1 means that this user has not yet given feedback on the lesson.
void RoomApi::feedbackCheck(const httplib::Request& request, httplib::Response& response)
{
    // School, session and user, in the order in which addFeedback records them.
    const bool given = m_context.submissions.hasFeedback(HttpFrontend::capture(request, 1),
        HttpFrontend::capture(request, 2), HttpFrontend::capture(request, 3));
    HttpReply::json(response,
        QJsonObject { { QStringLiteral("message"),
            QJsonObject { { QStringLiteral("key"), given ? 0 : -1 },
                { QStringLiteral("value"),
                    given ? QStringLiteral("已评价") : QStringLiteral("未评价") } } } });
}

// The client sends the user id as a number and does not read the answer.
void RoomApi::addFeedback(const httplib::Request& request, httplib::Response& response)
{
    bool valid = false;
    const QJsonObject body = HttpReply::jsonBody(request.body, &valid);
    // toInt gives 0 for a missing, non-numeric or fractional score, so 4.5 fails the range check
    // just as 0 does.
    const int score = body.value(QStringLiteral("teacherScore")).toInt();
    if (!valid || !body.value(QStringLiteral("userId")).isDouble() || score < 1 || score > 5) {
        HttpReply::refusal(
            response, QStringLiteral("PARAM_ERROR"), QStringLiteral("评价内容不完整"));
        return;
    }
    // The number must become the same text that feedbackCheck takes from the path. Going through
    // an integer turns 12345678 into "12345678", where formatting the double directly would give
    // "1.23457e+07".
    m_context.submissions.recordFeedback(HttpFrontend::capture(request, 1),
        HttpFrontend::capture(request, 2),
        QString::number(body.value(QStringLiteral("userId")).toVariant().toLongLong()));
    HttpReply::success(response);
}

} // namespace nvclass::service
