/*
 * Answers the requests a client makes before it enters a classroom: sign-in, schools, roles,
 * lesson lists and the lookup of a room by password. `registerRoutes` binds URL patterns to
 * handlers; each handler that needs data finds it in the seed data of the shared context and
 * writes its answer through HttpReply. The routes capture `this`, so the object has to live as
 * long as the server can still call them. Lists and counts share one path: find the member they
 * belong to, select that member's lessons, then convert or count them.
 */
#include "LobbyApi.h"

#include "HttpReply.h"
#include "SeedData.h"
#include "ServiceContext.h"
#include "ServiceUrls.h"

namespace nvclass::service {

namespace {

// The parentheses make each use a capture group, numbered from 1 in the order of the pattern;
// handlers read ids by that number. A slash is not accepted, so an id cannot run into the next
// path segment.
const std::string kId = "([A-Za-z0-9_-]+)";

// A part that was not sent reads as an empty string, so callers cannot tell a missing field from
// an empty one.
QString formField(const httplib::Request& request, const char* name)
{
    return request.has_file(name) ? QString::fromStdString(request.get_file_value(name).content)
                                  : QString();
}

} // namespace

LobbyApi::LobbyApi(const ServiceContext& context)
    : m_context(context)
{ }

void LobbyApi::registerRoutes(HttpFrontend& http)
{
    using Req = httplib::Request;
    using Res = httplib::Response;
    http.post("/api/login", [this](const Req& req, Res& res) { login(req, res); });
    http.get("/api/schools", [this](const Req&, Res& res) { schools(res); });
    http.get("/api/schools/" + kId + "/uid/" + kId,
        [this](const Req& req, Res& res) { schoolUserId(req, res); });
    http.get("/api/users/" + kId, [this](const Req& req, Res& res) { userInfo(req, res); });
    http.get(
        "/api/users/" + kId + "/roles", [this](const Req& req, Res& res) { userRoles(req, res); });
    http.get("/api/users/" + kId + "/default-school",
        [this](const Req& req, Res& res) { defaultSchool(req, res); });
    // This pattern has three groups, because the alternation captures as well:
    // `/api/schools/s1/students/42/current` yields "s1", "students" and "42". `lessons` passes
    // them to `listOwner` in that order, so another group in front would shift every index.
    const std::string lessonOwner = "/api/schools/" + kId + "/(teachers|students|users)/" + kId;
    http.get(
        lessonOwner + "/current", [this](const Req& req, Res& res) { lessons(req, res, false); });
    http.get(
        lessonOwner + "/history", [this](const Req& req, Res& res) { lessons(req, res, true); });
    // "students" is literal here and captures nothing, so the id is group 2, not 3 as in the
    // lesson lists. `historyCount` relies on this, and the teacher route below keeps the same
    // numbering. The role is passed in because the path does not capture it.
    http.get("/api/schools/" + kId + "/students/" + kId + "/history/count",
        [this](const Req& req, Res& res) { historyCount(req, res, QStringLiteral("STUDENT")); });
    // The teacher's count has a fixed address on the service's API host.
    http.get("/v1/schools/" + kId + "/teachers/" + kId + "/all-sessions/history/count",
        [this](const Req& req, Res& res) { historyCount(req, res, QStringLiteral("TEACHER")); });
    http.get("/api/rooms/by-password/" + kId,
        [this](const Req& req, Res& res) { roomByPassword(req, res); });
    http.post("/login/ticket", [this](const Req& req, Res& res) { ticketLogin(req, res); });
    http.get("/service/getIpInfo.php", [this](const Req&, Res& res) { ipLookup(res); });
}

// A multipart form with the parts "username" and "password".
void LobbyApi::login(const httplib::Request& request, httplib::Response& response)
{
    // The account is looked up first and the password compared afterwards, so an unknown login and
    // a wrong password get different codes. The ids returned are those of the account;
    // `schoolUserId` turns them into the user id of one school.
    const Account* account = m_context.seed.accountByLogin(formField(request, "username"));
    if (!account) {
        HttpReply::refusal(
            response, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("用户不存在"));
        return;
    }
    if (account->password != formField(request, "password")) {
        HttpReply::refusal(response, QStringLiteral("PASSWORD_ERROR"), QStringLiteral("密码错误"));
        return;
    }
    HttpReply::success(response,
        QJsonObject { { QStringLiteral("userId"), account->accountId },
            { QStringLiteral("schoolId"), account->defaultSchoolId } });
}

void LobbyApi::schools(httplib::Response& response)
{
    QJsonArray list;
    for (const School& school : m_context.seed.schools()) {
        list.append(QJsonObject { { QStringLiteral("schoolId"), school.id },
            { QStringLiteral("schoolName"), school.name },
            { QStringLiteral("profile"), school.profile } });
    }
    HttpReply::success(response, list);
}

// Accepts any id of the account (the login's, or the one of another school).
void LobbyApi::schoolUserId(const httplib::Request& request, httplib::Response& response)
{
    const QString schoolId = HttpFrontend::capture(request, 1);
    const Account* account = m_context.seed.accountByAnyUserId(HttpFrontend::capture(request, 2));
    // Two steps: any id leads to the account, and the account with the school leads to the
    // membership. An unknown id and an account outside this school both end as null and get the
    // same refusal.
    const SchoolMember* member
        = account ? m_context.seed.member(account->accountId, schoolId) : nullptr;
    if (!member) {
        HttpReply::refusal(
            response, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("该用户不在此学校"));
        return;
    }
    HttpReply::success(response,
        QJsonObject { { QStringLiteral("userId"), member->userId },
            { QStringLiteral("role"), member->lobbyRole } });
}

void LobbyApi::userInfo(const httplib::Request& request, httplib::Response& response)
{
    const QString userId = HttpFrontend::capture(request, 1);
    const Account* account = m_context.seed.accountByAnyUserId(userId);
    if (!account) {
        HttpReply::refusal(
            response, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("用户不存在"));
        return;
    }
    // The id is returned as it was asked for, and the avatar address is built from it, so a
    // school's user id is not replaced by the account's id.
    HttpReply::success(response,
        QJsonObject { { QStringLiteral("userId"), userId },
            { QStringLiteral("nickName"), account->nickName },
            { QStringLiteral("avatarUrl"), m_context.urls.userAvatar(userId) } });
}

// Role ids travel as JSON numbers here.
void LobbyApi::userRoles(const httplib::Request& request, httplib::Response& response)
{
    const QString userId = HttpFrontend::capture(request, 1);
    // The id is first taken as a user id within a school, which settles the membership directly.
    // Only when that fails is it tried as an account id, and then the role is the one held in the
    // account's default school.
    const SchoolMember* member = m_context.seed.memberByUserId(userId);
    if (!member) {
        if (const Account* account = m_context.seed.accountById(userId))
            member = m_context.seed.member(account->accountId, account->defaultSchoolId);
    }
    // An unknown user is no refusal here: the answer is SUCCESS with an empty array. Otherwise the
    // array holds a single role.
    QJsonArray roles;
    if (member) {
        // `toLongLong` gives 0 for text that is no number, so role ids in the seed data have to be
        // numeric: "1001" is sent as 1001.
        roles.append(QJsonObject { { QStringLiteral("role"), member->lobbyRole },
            { QStringLiteral("userRoleId"), member->roleId.toLongLong() } });
    }
    HttpReply::success(response, roles);
}

void LobbyApi::defaultSchool(const httplib::Request& request, httplib::Response& response)
{
    const Account* account = m_context.seed.accountByAnyUserId(HttpFrontend::capture(request, 1));
    const SchoolMember* member
        = account ? m_context.seed.member(account->accountId, account->defaultSchoolId) : nullptr;
    if (!member) {
        HttpReply::refusal(
            response, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("用户不存在"));
        return;
    }
    // "value" carries the same role id that `userRoles` sends, but as a string.
    HttpReply::success(response,
        QJsonObject { { QStringLiteral("schoolId"), member->schoolId },
            { QStringLiteral("role"), member->lobbyRole },
            { QStringLiteral("value"), member->roleId } });
}

// A bare JSON array. Teacher and student pages honour "offset" and "limits";
// an unknown owner has no lessons.
void LobbyApi::lessons(const httplib::Request& request, httplib::Response& response, bool past)
{
    // The owner may be null. The list is then empty, the loop below does not run, and `*owner` is
    // not dereferenced.
    const SchoolMember* owner = listOwner(HttpFrontend::capture(request, 1),
        HttpFrontend::capture(request, 2), HttpFrontend::capture(request, 3));
    QList<const Lesson*> list = owner ? lessonsOf(*owner, past) : QList<const Lesson*>();
    if (request.has_param("offset") || request.has_param("limits")) {
        // Text that is no number counts as 0, and negative values are raised to 0. For `limits`
        // this matters, since `mid` takes a length of -1 as "up to the end": `limits=-1` gives an
        // empty page, not the whole list. With 25 lessons, `offset=20&limits=10` returns the last
        // 5, and an offset beyond the end returns none.
        const int offset = qMax(0, HttpFrontend::param(request, "offset").toInt());
        const int limits = request.has_param("limits")
            ? qMax(0, HttpFrontend::param(request, "limits").toInt())
            : list.size();
        list = list.mid(offset, limits);
    }
    QJsonArray array;
    for (const Lesson* lesson : qAsConst(list))
        array.append(lessonJson(*lesson, *owner));
    HttpReply::json(response, array);
}

void LobbyApi::historyCount(
    const httplib::Request& request, httplib::Response& response, const QString& lobbyRole)
{
    const QString schoolId = HttpFrontend::capture(request, 1);
    const SchoolMember* owner
        = m_context.seed.memberByRoleId(schoolId, lobbyRole, HttpFrontend::capture(request, 2));
    // Counts the same selection that the history list pages through, before any paging, so a
    // client can work out the number of pages from it. An unknown owner counts as 0, matching the
    // empty list.
    const int count = owner ? lessonsOf(*owner, true).size() : 0;
    HttpReply::json(response, QJsonObject { { QStringLiteral("count"), count } });
}

void LobbyApi::roomByPassword(const httplib::Request& request, httplib::Response& response)
{
    const Lesson* lesson = m_context.seed.lessonByPassword(HttpFrontend::capture(request, 1));
    if (!lesson) {
        HttpReply::refusal(
            response, QStringLiteral("ROOM_NOT_FOUND"), QStringLiteral("教室密码错误"));
        return;
    }
    // "teacherId" is the teacher's role id, the value `lessonsOf` compares with, not a user id.
    HttpReply::success(response,
        QJsonObject {
            { QStringLiteral("teacherId"), lesson->teacherId },
            { QStringLiteral("sessionId"), lesson->sessionId },
            { QStringLiteral("sessionName"), lesson->sessionName },
            { QStringLiteral("schoolId"), lesson->schoolId },
            { QStringLiteral("startTime"), lesson->startMs },
            { QStringLiteral("endTime"), lesson->endMs },
            { QStringLiteral("room"),
                QJsonObject { { QStringLiteral("roomNo"), lesson->roomNo },
                    { QStringLiteral("password"), lesson->roomPassword } } },
        });
}

// The sign-on service answers without envelope. A ticket is the login name of
// a seeded account.
void LobbyApi::ticketLogin(const httplib::Request& request, httplib::Response& response)
{
    // No validity flag is requested: a body that is no JSON object becomes an empty one, and a
    // missing or non-string ticket is looked up as an empty string. Such requests take the same
    // path as an unknown ticket.
    const QJsonObject body = HttpReply::jsonBody(request.body);
    const Account* account
        = m_context.seed.accountByLogin(body.value(QStringLiteral("ticket")).toString());
    if (!account) {
        // This answer also has status 200, so the "error" key is what marks the failure.
        HttpReply::json(response,
            QJsonObject { { QStringLiteral("error"), QStringLiteral("invalid ticket") } });
        return;
    }
    HttpReply::json(response,
        QJsonObject { { QStringLiteral("userId"), account->accountId },
            { QStringLiteral("schoolId"), account->defaultSchoolId } });
}

// The answer is fixed and does not depend on the request: the loopback address with code 0.
void LobbyApi::ipLookup(httplib::Response& response)
{
    HttpReply::json(response,
        QJsonObject {
            { QStringLiteral("code"), 0 },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("city"), QStringLiteral("本机") },
                    { QStringLiteral("isp"), QStringLiteral("环回") },
                    { QStringLiteral("ip"), QStringLiteral("127.0.0.1") } } },
        });
}

// The kind of path decides what the id means: for "teachers" and "students" it is a role id within
// the school, for "users" a user id. Returns null when nobody matches.
const SchoolMember* LobbyApi::listOwner(
    const QString& schoolId, const QString& kind, const QString& id) const
{
    if (kind == QLatin1String("teachers"))
        return m_context.seed.memberByRoleId(schoolId, QStringLiteral("TEACHER"), id);
    if (kind == QLatin1String("students"))
        return m_context.seed.memberByRoleId(schoolId, QStringLiteral("STUDENT"), id);
    const SchoolMember* member = m_context.seed.memberByUserId(id);
    // The lookup by user id takes no school, so the school is compared here; otherwise a member of
    // one school could be listed under another school's path.
    return member && member->schoolId == schoolId ? member : nullptr;
}

// A teacher sees the lessons taught; everybody else every lesson of the school.
QList<const Lesson*> LobbyApi::lessonsOf(const SchoolMember& owner, bool past) const
{
    QList<const Lesson*> result = m_context.seed.lessonsOf(owner.schoolId, past);
    if (owner.lobbyRole == QLatin1String("TEACHER")) {
        // `remove_if` moves the lessons to keep to the front and `erase` cuts off the rest. Only
        // the pointers in this local list go; the seed's lessons stay untouched.
        result.erase(std::remove_if(result.begin(), result.end(),
                         [&](const Lesson* l) { return l->teacherId != owner.roleId; }),
            result.end());
    }
    return result;
}

// Strict JSON types: times are numbers of milliseconds, the room type is a
// string holding a number.
QJsonObject LobbyApi::lessonJson(const Lesson& lesson, const SchoolMember& owner) const
{
    QJsonObject object {
        { QStringLiteral("courseName"), lesson.courseName },
        { QStringLiteral("sessionId"), lesson.sessionId },
        { QStringLiteral("sessionName"), lesson.sessionName },
        { QStringLiteral("snapshotUrl"), m_context.urls.lessonPicture(lesson.sessionId) },
        { QStringLiteral("teacherName"), lesson.teacherName },
        { QStringLiteral("teacherId"), lesson.teacherId },
        { QStringLiteral("startTime"), lesson.startMs },
        { QStringLiteral("endTime"), lesson.endMs },
        { QStringLiteral("roomNo"), lesson.roomNo },
        { QStringLiteral("roomType"), QStringLiteral("128") },
        { QStringLiteral("roomPwd"), lesson.roomPassword },
        { QStringLiteral("roomName"), lesson.roomName },
        { QStringLiteral("sessionGroup"),
            QJsonObject { { QStringLiteral("name"), lesson.groupName } } },
    };
    // The two kinds of lesson carry different keys: past ones the recording, the others the leave
    // flag. The recording's address is sent even if nothing was recorded, so "recordingStatus" has
    // to be read with it: 1 for recorded, 0 for not.
    if (lesson.past) {
        object.insert(QStringLiteral("recordingUrl"), m_context.urls.recording(lesson.sessionId));
        object.insert(QStringLiteral("recordingStatus"),
            QJsonObject { { QStringLiteral("value"), lesson.recorded ? 1 : 0 } });
    } else {
        // Leave is stored by role id, so the comparison uses `roleId` and not `userId`.
        const bool onLeave = lesson.studentIdsOnLeave.contains(owner.roleId);
        object.insert(QStringLiteral("isLeave"),
            QJsonObject { { QStringLiteral("value"), onLeave ? 1 : 0 } });
    }
    return object;
}

} // namespace nvclass::service
