// The lobby's requests of the DataManager: the user's schools, the user's
// id, name and roles in the chosen school, and that school's upcoming and
// past lessons.

#include "data/DataManager.h"

#include "core/HttpClient.h"
#include "core/LogRedaction.h"
#include "core/PeerText.h"
#include "core/ProfileSettings.h"
#include "data/LobbyLogWords.h"
#include "data/LobbyUrl.h"

#include <QDebug>
#include <QJsonArray>

using namespace LobbyReplies;

// One of the three upcoming-lesson requests.
struct LobbyLessonRequest
{
    // Goes into the entry, address and array size log lines and, through listWords, in front of
    // the failure lines.
    const char* name;
    // Used only in the closing log line; the student request ends under a different name than it
    // starts with.
    const char* exitName;
    // A pointer to the settings member and not its text, so the template is read from the settings
    // anew at each request.
    Guarded<QString> ClassServerProperty::*urlTemplate;
    // The token in the template that the teacher, student or user id replaces.
    const char* placeholder;
};

// One of the two past-lesson page requests.
struct LobbyHistoryPageRequest
{
    const char* name;
    const char* idLabel;
    // Name for the second address line, logged once the paging has been added.
    const char* secondUrlName;
    const char* wordsName; // in front of the parse, kind and size lines
    Guarded<QString> ClassServerProperty::*urlTemplate;
    const char* placeholder;
};

// One of the two past-lesson count requests.
struct LobbyHistoryCountRequest
{
    const char* name;
    const char* idLabel;
    // Stands in front of a parse failure only; the network words are the same for both counts.
    const char* parseWords;
};

namespace {

// Lessons per page of a teacher's or student's past lessons.
constexpr int kHistoryPageSize = 20;

// Shared by the address templates filled in this file, next to the placeholder for the person's
// id.
const QString kSchoolIdPlaceholder = QStringLiteral("{schoolId}");

const LobbyLessonRequest kTeacherLessons { "GetSchoolSessionByTeaIdV2", "GetSchoolSessionByTeaIdV2",
    &ClassServerProperty::m_strCourseTeacherCurrentUrl, "{teacherId}" };
const LobbyLessonRequest kStudentLessons { "GetSchoolSessionByStuIdV2", "GetSchoolSessionByStuId",
    &ClassServerProperty::m_strCourseStuCurrentUrl, "{studentId}" };
const LobbyLessonRequest kUserLessons { "GetSchoolSessionByUidV2", "GetSchoolSessionByUidV2",
    &ClassServerProperty::m_strCourseUserCurrentUrl, "{userId}" };

const LobbyHistoryPageRequest kTeacherHistory { "GetHistorySessionByTeaId",
    "teaId:", "GetHistorySessionByTeaId", "GetHistorySessionByTeaId",
    &ClassServerProperty::m_strCourseTeacherHistoryUrl, "{teacherId}" };
const LobbyHistoryPageRequest kStudentHistory { "GetHistorySessionByStuId",
    "stuId:", "GetSchoolSessionByStuIdV2", "GetSchoolHisSessionBookURL",
    &ClassServerProperty::m_strCourseStuHistoryUrl, "{studentId}" };

const LobbyHistoryCountRequest kTeacherCount { "GetHistorySessionCntByTeaId",
    "teaId:", "GetHistorySessionCntByTeaId error:" };
const LobbyHistoryCountRequest kStudentCount { "GetHistorySessionCntByStuId",
    "stuId:", "GetSchoolHisSessionBookURL error:" };

// The request tables hold plain char texts; they have to become QString before they can be joined
// with + or used as placeholders.
QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

// Tolerant mode lets QUrl repair common slips, such as a stray percent sign or a space, instead of
// rejecting the whole address.
QUrl address(const QString& url)
{
    return QUrl(url, QUrl::TolerantMode);
}

// A usable answer, or none at all: the lobby hears of both (a list that
// could not be fetched shows as it is), but not of an unusable answer.
bool tellsTheLobby(const ServiceReply& reply)
{
    // A refused answer, one that is not JSON and one of the wrong kind all give false, so the list
    // requests then send no update signal.
    return reply.verdict() == ServiceReply::Usable
        || reply.verdict() == ServiceReply::NetworkFailure;
}

// The words of a request that puts its own name before its failures.
LobbyLogWords namedWords(const QString& name, const QString& network)
{
    // The order is network, parse, wrong kind, content, refused. The last two stay empty here:
    // empty content words switch the content line off, and a caller that can be refused sets its
    // own words afterwards.
    return { network, name + QStringLiteral(" error:"),
        name + QStringLiteral(" error, shoud json object"), QString(), QString() };
}

// The words of a list request of the lessons.
LobbyLogWords listWords(const QString& name)
{
    return namedWords(name, QStringLiteral("netrequest error:"));
}

} // namespace

// ---- Jobs ------------------------------------------------------------------

void DataManager::OnParallelShoolInfoRequest(const QString& schoolId)
{
    if (m_lobbyQueue.Running())
        qDebug() << "lobby load waits for the running lobby request, schoolId:" << schoolId;
    // The school id is captured by value because the job may have to wait in the queue until after
    // this call has returned.
    SubmitLobbyJob(LobbyRequestQueue::Load, [this, schoolId] { RunLobbyLoad(schoolId); });
}

// Wraps the work of a lobby job: it drops the job if a lesson was entered in the meantime, resets
// the failure flags, runs the work and reports failures once at the end, however many of the job's
// requests failed.
void DataManager::SubmitLobbyJob(LobbyRequestQueue::Kind kind, const std::function<void()>& work)
{
    // Noted when the job is asked for, not when it runs; the difference between the two shows a
    // lesson entry during the wait. With 4 here and 5 at the start of the job, the job is dropped.
    const quint64 entry = m_dwEntry;
    m_lobbyQueue.Submit(kind, [this, kind, work, entry] {
        // Asked for before a lesson that was entered while it waited: the
        // lobby's requests would change the user id the lesson entered with.
        if (entry != m_dwEntry) {
            qDebug() << "lobby request from before the lesson entry, dropped";
            // A dropped load never reaches the end of RunLobbyLoad, where this flag is normally
            // cleared, and the lobby would go on refusing refreshes.
            if (kind == LobbyRequestQueue::Load)
                m_pSettings->m_bRefreshStatus = false;
            return;
        }
        // LobbyJobCurrent compares against this while the job runs, to notice a lesson entered
        // during one of its requests.
        m_dwLobbyEntry = entry;
        // Both flags collect over the whole job; LogLobbyReply only ever sets them, so they must
        // start from false here.
        m_bLobbyNetworkFailed = false;
        m_bLobbyReplyFailed = false;
        work();
        // The argument is true as soon as one request failed on the network, even if another had
        // an unusable answer; false means unusable answers only.
        if (m_bLobbyNetworkFailed || m_bLobbyReplyFailed)
            Report<&DataManager::LobbyRequestFailed>(m_bLobbyNetworkFailed);
    });
}

// Tells whether the work in progress may still store results. It is asked before and after each
// request, since the wait for an answer can let other work in.
bool DataManager::LobbyJobCurrent() const
{
    // A request made outside a queued job has no job that could be replaced, so it goes ahead.
    if (!m_lobbyQueue.Running())
        return true;
    // A lesson entry ran in a wait, or a newer lobby request is waiting.
    return m_dwEntry == m_dwLobbyEntry && !m_lobbyQueue.Superseded();
}

// The body of a load: schools if none are held, then the user's id, profile and role in the
// school, then the lessons for that role. It runs as a queue job, so each request in it may find
// the job replaced.
void DataManager::RunLobbyLoad(const QString& schoolId)
{
    qDebug() << "\n into DataManager::OnParallelShoolInfoRequest,schoolId:" << schoolId;
    // An empty id asks for no particular school. With a school already chosen there is nothing to
    // load, and neither the begin nor the finish is reported; with none chosen yet the load goes
    // on with the empty id.
    if (schoolId.isEmpty() && !m_strSchoolId.get().isEmpty()) {
        qDebug() << "into OnParallelShoolInfoRequest, no need requst, schoolId:"
                 << m_strSchoolId.get();
        return;
    }
    // The schools are fetched only while none are held. The outcome is not looked at: the rest of
    // the load does not depend on the list.
    if (SchoolListMap().isEmpty())
        GetSchoolList();
    Report<&DataManager::LobbyRequestBegin>();
    // Fetching the schools may have waited long enough for a newer request or a lesson entry, and
    // the chosen school must not be overwritten then.
    if (LobbyJobCurrent()) {
        m_strSchoolId = schoolId;
        // A new login: the lists of whoever was logged in before go.
        if (m_dwUserId != m_dwLobbyListsUser)
            ForgetLobbyLists();
        // Loading the same school again keeps the lists, so the lobby has something to show until
        // the new answers replace them.
        ForgetListsOfOtherSchool(schoolId);
        // The order matters: the first request replaces m_dwUserId with the id for this school,
        // the next two put that id in their addresses, and the role from the last one selects the
        // lesson requests. The chain stops at the first outcome other than success.
        if (GetNewUidBySchoolId() == ServiceReply::OutcomeSuccess
            && OnGetUsrInfo() == ServiceReply::OutcomeSuccess
            && GetUserRoles() == ServiceReply::OutcomeSuccess)
            LoadLessonsByRole();
    }
    // Set after the requests because they change m_dwUserId themselves. If the id from before were
    // noted, the next load would take the exchanged id for a new login and empty the lists.
    m_dwLobbyListsUser = m_dwUserId;
    // Cleared on every way out: the lobby refuses refreshes while it is set.
    m_pSettings->m_bRefreshStatus = false;
    // Also sent when the chain stopped early or the job was replaced, so that each begin reported
    // above has its finish.
    Report<&DataManager::LobbyRequestFinished>();
    qDebug() << "exit DataManager::OnParallelShoolInfoRequest,schoolId:" << schoolId << "\n";
}

// Requests the upcoming and the past lessons with the id that belongs to the role.
// OnSchoolChanged4His fetches user and role again before it asks for the past lessons.
void DataManager::LoadLessonsByRole()
{
    // A copy, because other work can run during the requests and change the member; both lists
    // must be for the same school.
    const QString schoolId = m_strSchoolId;
    switch (m_dwSchoolRole.load()) {
    case LobbyRoleStudent:
        // Without this address the student gets neither list: the return also skips the past
        // lessons.
        if (m_pSettings->m_strCourseStuCurrentUrl.get().isEmpty()) {
            qDebug() << "OnParallelShoolInfoRequest, no lesson list address for students";
            return;
        }
        // Past lessons come first here. The call renews m_strStudentId through GetUserRoles, and
        // the next line then uses the renewed id.
        OnSchoolChanged4His(schoolId);
        GetSchoolSessionByStuIdV2(m_strStudentId, schoolId);
        return;
    case LobbyRoleTeacher:
        GetSchoolSessionByTeaIdV2(m_strLobbyTeacherId, schoolId);
        OnSchoolChanged4His(schoolId);
        return;
    // Roles other than student and teacher are asked for by user id, which ApplyRoles may have
    // taken from the role id.
    default:
        GetSchoolSessionByUidV2(QString::number(m_dwUserId), schoolId);
        OnSchoolChanged4His(schoolId);
    }
}

// Makes the school the chosen one, renews the user's id, profile and role in it, and then requests
// the past lessons for that role. It looks these up itself and does not rely on the caller having
// done so.
void DataManager::OnSchoolChanged4His(const QString& schoolId)
{
    qDebug() << "into OnSchoolChanged4His, and schoolId:" << schoolId;
    // The caller may have come from a request during which the job was replaced; the school and
    // the lists then belong to someone else's work.
    if (!LobbyJobCurrent())
        return;
    ForgetListsOfOtherSchool(schoolId);
    m_strSchoolId = schoolId;
    // The profile, the roles and the default history request are all addressed with this id, so
    // nothing is asked without it.
    if (GetNewUidBySchoolId() != ServiceReply::OutcomeSuccess)
        return;
    // Neither outcome stops the past lessons: if one of these fails, the role and ids already held
    // are used.
    OnGetUsrInfo();
    GetUserRoles();
    // The two requests above waited as well, so the role just read could belong to a job that has
    // been replaced.
    if (!LobbyJobCurrent())
        return;
    switch (m_dwSchoolRole.load()) {
    case LobbyRoleTeacher:
        // The count goes first, so the number of pages is set before the page request announces
        // the list. The page passed is 0, while SetHistoryPages records the current page as 1.
        GetHistorySessionCntByTeaId(m_strLobbyTeacherId, schoolId);
        GetHistorySessionByTeaId(m_strLobbyTeacherId, schoolId, 0);
        return;
    case LobbyRoleStudent:
        GetHistorySessionCntByStuId(m_strStudentId, schoolId);
        GetHistorySessionByStuId(m_strStudentId, schoolId, 0);
        return;
    default:
        // This role has no count request; the pages are worked out from the length of the list
        // itself.
        GetHistorySessionByUid(QString::number(m_dwUserId), schoolId);
    }
}

// Compares with the school the lists were loaded for and not with m_strSchoolId, which
// RunLobbyLoad has already changed by then. Going from school 7 to 9 empties the lists and notes
// 9; the second call from OnSchoolChanged4His finds 9 and keeps the upcoming lessons loaded in
// between.
void DataManager::ForgetListsOfOtherSchool(const QString& schoolId)
{
    if (schoolId == m_strLobbyListsSchool)
        return;
    ForgetLobbyLists();
    m_strLobbyListsSchool = schoolId;
}

// Leaves m_strLobbyListsSchool alone, so it can also be used when the user changes and the school
// does not.
void DataManager::ForgetLobbyLists()
{
    SetSchoolInfoList({});
    SetHisSchoolInfoList({});
}

// ---- One request -----------------------------------------------------------

ServiceReply DataManager::LobbyGet(
    const QUrl& url, ServiceReply::Form form, const LobbyLogWords& words)
{
    // A replaced job sends nothing more, so the rest of its requests end here one after the other.
    if (!LobbyJobCurrent())
        return ServiceReply::DroppedReply();
    HttpClient client;
    // The answer is to be read from Reply() after the request has returned.
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(url, HttpClient::KindGet, nullptr);
    // The wait ran this thread's other work, which may have replaced this job.
    if (!LobbyJobCurrent()) {
        qDebug() << "lobby request superseded, its answer is dropped:" << RedactedUrl(url);
        // Returned without LogLobbyReply, so the failure flags stay as they are and a replaced
        // request does not count as a failure.
        return ServiceReply::DroppedReply();
    }
    const ServiceReply reply = ServiceReply::FromReply(form, client.Reply());
    LogLobbyReply(reply, words);
    return reply;
}

// Records failures for the report at the end of the job and logs the reply in the caller's words.
// The first three cases return early because they have no content to log.
void DataManager::LogLobbyReply(const ServiceReply& reply, const LobbyLogWords& words)
{
    // Added with |= so that a later good reply does not wipe out an earlier failure of the same
    // job.
    m_bLobbyNetworkFailed |= reply.verdict() == ServiceReply::NetworkFailure;
    m_bLobbyReplyFailed |= reply.outcome() == ServiceReply::OutcomeUnusable;
    switch (reply.verdict()) {
    case ServiceReply::NetworkFailure:
        qWarning().noquote() << words.network << reply.detail();
        return;
    case ServiceReply::NotJson:
        qWarning().noquote() << words.parse << reply.detail();
        return;
    case ServiceReply::WrongKind:
        qWarning().noquote() << words.wrongKind;
        return;
    default:
        break;
    }
    // The content is logged for refused replies too, before the refusal itself, but only for
    // requests that supply content words.
    if (reply.hasReturnCode() && !words.content.isEmpty())
        qDebug().noquote() << words.content << reply.LoggableText();
    if (reply.verdict() == ServiceReply::Refused)
        qWarning().noquote() << words.refused << reply.detail() << ",json:" << reply.LoggableText();
}

// ---- The user in the school ------------------------------------------------

int DataManager::GetSchoolList()
{
    qDebug() << "into DataManager::GetSchoolList";
    // Static because the texts are fixed; they are built once, at the first call.
    static const LobbyLogWords words { QStringLiteral("DataManager::GetSchoolList error:"),
        QStringLiteral("error:"), QStringLiteral("error, shoud json object"),
        QStringLiteral("GetSchoolList content"),
        QStringLiteral("DataManager::GetSchoolList error,code:") };
    const ServiceReply reply
        = LobbyGet(address(m_pSettings->m_strSchoolsUrl), ServiceReply::Envelope, words);
    // Otherwise the schools already held stay.
    if (reply.usable())
        PutSchools(ReadSchools(reply.data()));
    if (tellsTheLobby(reply))
        Report<&DataManager::SchoolsUpdated>();
    qDebug() << "exit DataManager::GetSchoolList";
    return reply.outcome();
}

// Exchanges the current user id for the one the user has in the chosen school. The id held now
// goes into the address as the old one, so m_dwUserId and m_strSchoolId must both be set before
// the call.
int DataManager::GetNewUidBySchoolId()
{
    const QString url = LobbyUrl::Fill(m_pSettings->m_strSchoolUserIdUrl,
        { { QStringLiteral("{oldUserId}"), QString::number(m_dwUserId) },
            { kSchoolIdPlaceholder, m_strSchoolId } });
    qDebug() << "into DataManager::GetNewUidBySchoolId, and url:" << RedactedUrl(url);
    LobbyLogWords words = namedWords(QStringLiteral("GetNewUidBySchoolId"),
        QStringLiteral("[DataManager]GetNewUidBySchoolId error:"));
    words.refused = QStringLiteral("DataManager::GetNewUidBySchoolId error,code:");
    const ServiceReply reply = LobbyGet(address(url), ServiceReply::Envelope, words);
    // Empty both when the reply is not usable and when no user id could be read from it; the held
    // id then stays.
    const std::optional<QString> userId
        = reply.usable() ? ReadSchoolUserId(reply.data()) : std::nullopt;
    if (userId) {
        qDebug() << "DataManager::GetNewUidBySchoolId, userId:" << *userId;
        bool number = false;
        // The id arrives as text and has to be a whole decimal number: "1024" is stored as 1024,
        // while "u1024" leaves number false and the old id in place.
        const int id = userId->toInt(&number, 10);
        if (number)
            m_dwUserId = id;
        else
            qWarning() << "GetNewUidBySchoolId, the user id is not a number; kept:"
                       << m_dwUserId.load();
    }
    qDebug() << "exit DataManager::GetNewUidBySchoolId";
    // Speaks of the reply alone: an id that is not a number does not change it, and callers then
    // go on with the id they had.
    return reply.outcome();
}

// Fetches nickname and avatar for the current user id, so it belongs after GetNewUidBySchoolId.
int DataManager::OnGetUsrInfo()
{
    const QString urlTemplate = m_pSettings->m_strUserInfoUrl;
    qDebug() << "into DataManager::GetUserInfo, _url:" << Redacted(urlTemplate);
    const QString url = LobbyUrl::Fill(
        urlTemplate, { { QStringLiteral("{userId}"), QString::number(m_dwUserId) } });
    static const LobbyLogWords words { QStringLiteral("[DataManager]OnGetUsrInfo error:"),
        QStringLiteral("DataManager::OnGetUsrInfo error:"),
        QStringLiteral("error, shoud json object"), QString(),
        QStringLiteral("DataManager::OnGetUserInfo error,code:") };
    const ServiceReply reply = LobbyGet(address(url), ServiceReply::Envelope, words);
    if (reply.usable())
        ApplyUserProfile(ReadUserInfo(reply.data()));
    qDebug() << "exit DataManager::OnGetUserInfo";
    return reply.outcome();
}

// Each field is optional. One that is missing leaves the held value as it is, whereas an empty
// avatar address is stored and replaces the old one.
void DataManager::ApplyUserProfile(const UserProfile& profile)
{
    if (profile.nickName) {
        qDebug() << "DataManager::OnGetUserInfo, nickName:" << *profile.nickName;
        m_strUsrNickName = PeerText::Name(*profile.nickName);
    }
    if (!profile.avatarUrl)
        return;
    qDebug() << "DataManager::OnGetUserInfo, avatarUrl:" << Redacted(*profile.avatarUrl);
    m_strAvatarUrl = *profile.avatarUrl;
    // The download client would refuse an empty address and hold a place.
    if (!profile.avatarUrl->isEmpty())
        DownloadOwnAvatar();
}

// Finds the user's role in the school and the id that goes with it. The lesson requests choose
// their address by this role, so it has to run before them.
int DataManager::GetUserRoles()
{
    const QString url = LobbyUrl::Fill(m_pSettings->m_strUserRolesUrl,
        { { QStringLiteral("{userId}"), QString::number(m_dwUserId) } });
    qDebug() << "into DataManager::GetUserRoles, _url:" << RedactedUrl(url);
    LobbyLogWords words = namedWords(
        QStringLiteral("GetUserRoles"), QStringLiteral("GetUserRoles netrequest error:"));
    words.content = QStringLiteral("GetUserRoles content");
    words.refused = QStringLiteral("DataManager::GetUserRoles error,code:");
    const ServiceReply reply = LobbyGet(address(url), ServiceReply::Envelope, words);
    // With an unusable reply, or when no role can be resolved from it, the role and ids held
    // before stay in force.
    if (const std::optional<Roles> roles
        = reply.usable() ? ResolveRoles(reply.data()) : std::nullopt)
        ApplyRoles(*roles);
    qDebug() << "exit DataManager::GetUserRoles ,UserRole:" << m_dwSchoolRole.load();
    return reply.outcome();
}

// The role id means something different for each role and goes into a different member; the ids of
// the other roles are left untouched.
void DataManager::ApplyRoles(const Roles& roles)
{
    m_dwSchoolRole = roles.role;
    if (roles.role == LobbyRoleTeacher) {
        m_strLobbyTeacherId = roles.roleId;
        return;
    }
    if (roles.role == LobbyRoleStudent) {
        m_strStudentId = roles.roleId;
        return;
    }
    // Neither teacher nor student: the role id is the user's own id.
    bool number = false;
    // A role id of "345" makes 345 the user id, which the lesson requests by user id then send.
    // Text that is not a number must not be stored, since toInt gives 0 for it.
    const int id = roles.roleId.toInt(&number, 10);
    if (number)
        m_dwUserId = id;
    else
        qWarning() << "GetUserRoles, the role id is not a number; user id kept:"
                   << m_dwUserId.load();
}

// ---- Upcoming lessons ------------------------------------------------------

LessonReader DataManager::LobbyLessonReader() const
{
    QString pictureHost = m_pSettings->m_strFileClassroomHost;
    // A loop and not a single check, so a host ending in two slashes loses both. An empty host
    // ends it at once.
    while (pictureHost.endsWith(QLatin1Char('/')))
        pictureHost.chop(1);
    return LessonReader(
        m_pSettings->m_strCachePath, pictureHost + LessonReader::DefaultPicturePath());
}

// The three methods here differ only in the table entry they pass on; address, log names and
// placeholder come from there.
int DataManager::GetSchoolSessionByTeaIdV2(const QString& teacherId, const QString& schoolId)
{
    return RequestUpcomingLessons(kTeacherLessons, teacherId, schoolId);
}

int DataManager::GetSchoolSessionByStuIdV2(const QString& studentId, const QString& schoolId)
{
    return RequestUpcomingLessons(kStudentLessons, studentId, schoolId);
}

int DataManager::GetSchoolSessionByUidV2(const QString& userId, const QString& schoolId)
{
    return RequestUpcomingLessons(kUserLessons, userId, schoolId);
}

// Fills the address from the request's template, fetches a bare list and replaces the held
// upcoming lessons with it. A reply that is not usable leaves the held list alone.
int DataManager::RequestUpcomingLessons(
    const LobbyLessonRequest& request, const QString& id, const QString& schoolId)
{
    const QString name = latin(request.name);
    qDebug().noquote() << "into DataManager::" + name + ", stuId:" << id
                       << ",schoolId:" << schoolId;
    const ClassServerProperty& server = *m_pSettings;
    // The inner brackets are needed: without them .get() would be applied to the member pointer
    // before .* has picked the setting.
    const QString url = LobbyUrl::Fill((server.*request.urlTemplate).get(),
        { { latin(request.placeholder), id }, { kSchoolIdPlaceholder, schoolId } });
    qDebug().noquote() << "into DataManager::" + name + ", _url:" << RedactedUrl(url);
    const ServiceReply reply = LobbyGet(address(url), ServiceReply::BareList, listWords(name));
    if (reply.usable()) {
        const QJsonArray lessons = reply.data().toArray();
        qDebug().noquote() << "into " + name + ", and array size:" << lessons.size();
        SetSchoolInfoList(LobbyLessonReader().ReadAll(lessons, LessonReader::Upcoming));
    }
    if (tellsTheLobby(reply)) {
        // The list is stored before this, so a receiver reads the new one; after a network failure
        // it finds the list held before. The avatar downloads are asked for last.
        Report<&DataManager::SchoolListGet>();
        emit DownloadSchoolListAvatar();
    }
    qDebug().noquote() << "exit DataManager::" + latin(request.exitName) + ",current schoolId:"
                       << m_strSchoolId.get() << ",UserRole:" << m_dwSchoolRole.load();
    return reply.outcome();
}

// ---- Past lessons ----------------------------------------------------------

int DataManager::GetHistorySessionByTeaId(
    const QString& teacherId, const QString& schoolId, int page)
{
    return RequestHistoryPage(kTeacherHistory, teacherId, schoolId, page);
}

int DataManager::GetHistorySessionByStuId(
    const QString& studentId, const QString& schoolId, int page)
{
    return RequestHistoryPage(kStudentHistory, studentId, schoolId, page);
}

// Fetches one page of past lessons. The lessons replace the held list and are not added to it, so
// only the page fetched last is held.
int DataManager::RequestHistoryPage(
    const LobbyHistoryPageRequest& request, const QString& id, const QString& schoolId, int page)
{
    const QString name = latin(request.name);
    qDebug().noquote() << "into DataManager::" + name + ", " + latin(request.idLabel) << id
                       << ",schoolId:" << schoolId;
    const ClassServerProperty& server = *m_pSettings;
    const QString url = LobbyUrl::Fill((server.*request.urlTemplate).get(),
        { { latin(request.placeholder), id }, { kSchoolIdPlaceholder, schoolId } });
    qDebug().noquote() << "into DataManager::" + name + ", _url:" << RedactedUrl(url);
    // The paging is added after the placeholders have been filled, so the template itself carries
    // no page number.
    const QUrl paged = LobbyUrl::WithPaging(url, page, kHistoryPageSize);
    qDebug().noquote() << "into DataManager::" + latin(request.secondUrlName) + ", _url:"
                       << RedactedUrl(paged);
    // The student request logs its results under another name than its entry and exit.
    const QString words = latin(request.wordsName);
    const ServiceReply reply = LobbyGet(paged, ServiceReply::BareList, listWords(words));
    if (reply.usable()) {
        const QJsonArray lessons = reply.data().toArray();
        qDebug().noquote() << "into " + words + ", and array size:" << lessons.size();
        SetHisSchoolInfoList(LobbyLessonReader().ReadAll(lessons, LessonReader::Past));
    }
    if (tellsTheLobby(reply))
        AnnounceHistory();
    qDebug().noquote() << "exit DataManager::" + name + ",current schoolId:" << m_strSchoolId.get()
                       << ",UserRole:" << m_dwSchoolRole.load();
    return reply.outcome();
}

// Takes all past lessons in one reply, without paging in the address, and works out the number of
// pages here.
int DataManager::GetHistorySessionByUid(const QString& userId, const QString& schoolId)
{
    qDebug() << "into DataManager::GetHistorySessionByUid, stuId:" << userId
             << ",schoolId:" << schoolId;
    const QString url = LobbyUrl::Fill(m_pSettings->m_strCourseUserHistoryUrl,
        { { QStringLiteral("{userId}"), userId }, { kSchoolIdPlaceholder, schoolId } });
    qDebug() << "into DataManager::GetHistorySessionByUid, _url:" << RedactedUrl(url);
    const ServiceReply reply = LobbyGet(
        address(url), ServiceReply::BareList, listWords(QStringLiteral("GetHistorySessionByUid")));
    if (reply.usable()) {
        const QJsonArray lessons = reply.data().toArray();
        const int count = lessons.size();
        qDebug() << "into GetHistorySessionByUid, and array size:" << count;
        // This size comes from the settings, unlike the fixed size the teacher and student
        // requests use.
        const int pageSize = m_pSettings->m_dwHistoryPageSize;
        if (count > 0) {
            // A page size of 0 cannot divide the list into pages, so the total held before is kept
            // and only the current page goes back to 1.
            SetHistoryPages(
                1, pageSize != 0 ? PageCount(count, pageSize) : m_dwHisTotalPage.load());
            qDebug() << "history cousrse listy, totalpage:" << m_dwHisTotalPage.load()
                     << ", array size:" << count << ", course num per page:" << pageSize;
        }
        SetHisSchoolInfoList(LobbyLessonReader().ReadAll(lessons, LessonReader::Past));
    }
    if (tellsTheLobby(reply))
        AnnounceHistory();
    qDebug() << "exit DataManager::GetHistorySessionByUid,current schoolId:" << m_strSchoolId.get()
             << ",UserRole:" << m_dwSchoolRole.load();
    return reply.outcome();
}

// Students have a template of their own for the count; the teacher's count address is made from
// the template of the lesson list.
int DataManager::GetHistorySessionCntByStuId(const QString& studentId, const QString& schoolId)
{
    const QString url = LobbyUrl::Fill(m_pSettings->m_strCourseStuHistoryCountUrl,
        { { QStringLiteral("{studentId}"), studentId }, { kSchoolIdPlaceholder, schoolId } });
    return RequestHistoryCount(kStudentCount, studentId, schoolId, url);
}

int DataManager::GetHistorySessionCntByTeaId(const QString& teacherId, const QString& schoolId)
{
    const QString url = LobbyUrl::TeacherHistoryCount(
        m_pSettings->m_strCourseTeacherHistoryUrl, schoolId, teacherId);
    return RequestHistoryCount(kTeacherCount, teacherId, schoolId, url);
}

// Asks how many past lessons there are and turns that into pages of kHistoryPageSize, the same
// size RequestHistoryPage asks for. If the two sizes differed, the page total would not fit the
// pages fetched.
int DataManager::RequestHistoryCount(const LobbyHistoryCountRequest& request, const QString& id,
    const QString& schoolId, const QString& url)
{
    const QString name = latin(request.name);
    qDebug().noquote() << "into DataManager::" + name + ", " + latin(request.idLabel) << id
                       << ",schoolId:" << schoolId;
    qDebug().noquote() << "into DataManager::" + name + ", _url:" << RedactedUrl(url);
    const LobbyLogWords words { QStringLiteral("netrequest error:"), latin(request.parseWords),
        QString(), QString(), QString() };
    const ServiceReply reply = LobbyGet(address(url), ServiceReply::PlainObject, words);
    if (reply.usable()) {
        // Starts from the total held now, which stays if the answer carries no count; the current
        // page goes back to 1 in either case.
        int totalPages = m_dwHisTotalPage;
        if (const std::optional<int> count = ReadHistoryCount(reply.data().toObject())) {
            totalPages = PageCount(*count, kHistoryPageSize);
            qDebug().noquote() << "into DataManager::" + name + ", history course count:" << *count
                               << "page num:" << totalPages;
        }
        SetHistoryPages(1, totalPages);
    }
    if (tellsTheLobby(reply))
        AnnounceHistory();
    qDebug().noquote() << "exit DataManager::" + name + ",current schoolId:" << m_strSchoolId.get()
                       << ",UserRole:" << m_dwSchoolRole.load();
    return reply.outcome();
}

// Stores both numbers before reporting them, so a receiver that reads the members sees the same
// values as the arguments.
void DataManager::SetHistoryPages(int currentPage, int totalPages)
{
    m_dwHisCurPage = currentPage;
    m_dwHisTotalPage = totalPages;
    Report<&DataManager::HistoryPagesChanged>(currentPage, totalPages);
}

// Tells the lobby of the list first and then asks for the downloads of the current page. That page
// is the one last stored; RequestHistoryPage does not set it.
void DataManager::AnnounceHistory()
{
    Report<&DataManager::HistorySchoolListGet>();
    emit HistoryCourseDownloadById(m_dwHisCurPage);
}
