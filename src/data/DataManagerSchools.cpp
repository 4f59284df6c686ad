// The lobby's lesson pictures, the lighter school changes (one that reloads
// the upcoming lessons only, and the move to the school of a room entered by
// its password), and the look-ups of the user's role in a school and of the
// user's default school.

#include "data/DataManager.h"

#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/LogRedaction.h"
#include "core/ProfileSettings.h"
#include "core/SafePaths.h"
#include "data/LobbyLogWords.h"
#include "data/LobbyUrl.h"
#include "data/SchoolLookupReply.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <memory>

using namespace LobbyReplies;

namespace {

// A picture counts as on disk only as a file with content: an empty file is
// what an interrupted transfer leaves behind, and a folder in its place is
// no picture either. Both are fetched (the folder then fails, reported).
bool pictureOnDisk(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && file.size() > 0;
}

} // namespace

void DataManager::ConnectSchools()
{
    connect(this, &DataManager::DownloadSchoolListAvatar, this,
        &DataManager::OnDownloadSchoolListAvatar);
    connect(this, &DataManager::HistoryCourseDownloadById, this,
        &DataManager::OnHistoryCourseDownloadById);
    connect(this, &DataManager::SchoolChanged, this, &DataManager::OnSchoolChanged);
}

// ---- Lesson pictures -------------------------------------------------------

int DataManager::OnDownloadSchoolListAvatar()
{
    qDebug() << "OnDownloadSchoolListAvatar thread:" << QThread::currentThreadId();
    FetchLessonPictures(SchoolInfoList(), DownloadTypeLessonImage,
        QStringLiteral("OnDownloadSchoolListAvatar _strHeadPath:"));
    return 0;
}

int DataManager::OnHistoryCourseDownloadById(int page)
{
    qDebug() << "into OnDownloadHistorySchoolListAvatarByPageId and page:" << page;
    FetchLessonPictures(HisSchoolInfoList(), DownloadTypeHistoryLessonImage,
        QStringLiteral("DownloadHistorySchoolListAvatar _strHeadPath:"));
    return 0;
}

void DataManager::FetchLessonPictures(
    const QList<SchoolInfoPtr>& lessons, int type, const QString& missingLine)
{
    for (const SchoolInfoPtr& lesson : lessons) {
        if (lesson)
            FetchLessonPicture(*lesson, type, missingLine);
    }
}

// Existing pictures are announced here rather than through the download
// manager's finish queue: that queue drops a key it already knows until the
// next lesson, so rows rebuilt by a later load would never hear of their
// picture again.
void DataManager::FetchLessonPicture(const SchoolInfo& lesson, int type, const QString& missingLine)
{
    // Where the download client stores the picture, by the rule the
    // lesson's headPath was made with.
    const QString path = LobbyLessonReader().HeadPath(lesson.sessionId, lesson.snapShotUrl);
    const QString root = m_pSettings->m_strCachePath.get() + QStringLiteral("avatar/");
    if (SafePathComponent(lesson.sessionId).isEmpty()
        || FileNameFromUrl(QUrl(lesson.snapShotUrl)).isEmpty() || QDir::isRelativePath(root)
        || !IsInsideFolder(root, path)) {
        // No row could show it: a lesson id that names no folder, a picture
        // address without a file name, or no picture folder known yet.
        qDebug() << "lesson picture left out, sessionId:" << lesson.sessionId
                 << ",url:" << RedactedUrl(lesson.snapShotUrl);
        return;
    }
    if (pictureOnDisk(path)) {
        Report<&DataManager::FileReady>(type, lesson.sessionId);
        return;
    }
    DownldManager* downloads = m_pDownloads;
    if (!downloads)
        return;
    qDebug().noquote() << missingLine << path;
    DownloadElem elem;
    elem.url = lesson.snapShotUrl;
    elem.relatePath = QFileInfo(path).path();
    elem.key = lesson.sessionId;
    elem.type = type;
    emit downloads->download(elem);
}

// ---- School changes --------------------------------------------------------

void DataManager::OnSchoolChanged(const QString& schoolId)
{
    SubmitLobbyJob(LobbyRequestQueue::Load, [this, schoolId] { RunSchoolChange(schoolId); });
}

void DataManager::RunSchoolChange(const QString& schoolId)
{
    qDebug() << "into OnSchoolChanged, and schoolId:" << schoolId;
    // The past lessons of the school left are not kept as the new one's.
    ForgetListsOfOtherSchool(schoolId);
    SetSchoolInfoList({});
    // The lobby rebuilds its upcoming rows from the list, now empty.
    Report<&DataManager::SchoolListGet>();
    m_strSchoolId = schoolId;
    if (GetNewUidBySchoolId() == ServiceReply::OutcomeSuccess) {
        OnGetUsrInfo();
        GetUserRoles();
        LoadUpcomingLessonsByRole(schoolId);
    }
    m_dwLobbyListsUser = m_dwUserId;
}

void DataManager::LoadUpcomingLessonsByRole(const QString& schoolId)
{
    switch (m_dwSchoolRole.load()) {
    case LobbyRoleTeacher:
        GetSchoolSessionByTeaIdV2(m_strLobbyTeacherId, schoolId);
        return;
    case LobbyRoleStudent:
        GetSchoolSessionByStuIdV2(m_strStudentId, schoolId);
        return;
    default:
        GetSchoolSessionByUidV2(QString::number(m_dwUserId), schoolId);
    }
}

void DataManager::GetUserInfoBySchoolId(const QString& schoolId)
{
    if (QThread::currentThread() != thread() && thread()->isRunning()) {
        WaitForRoomSchool(schoolId);
        return;
    }
    SubmitLobbyJob(LobbyRequestQueue::Load, [this, schoolId] { MoveToRoomSchool(schoolId); });
}

// The move runs as a lobby job on this object's thread: it replaces the
// lobby requests still waiting, and one that waits for the service when
// the move is asked for drops its answer, so no answer of the school left
// overwrites the new user id.
void DataManager::WaitForRoomSchool(const QString& schoolId)
{
    const quint64 ticket = ++m_dwSchoolSwitchTicket;
    QEventLoop wait;
    connect(this, &DataManager::SchoolSwitchDone, &wait, [&wait, ticket](quint64 done) {
        if (done == ticket)
            wait.quit();
    });
    QMetaObject::invokeMethod(
        this,
        [this, schoolId, ticket] {
            // Held by the job: its last copy goes when the job has run, or
            // when the queue dropped it for a newer load or a lesson entry.
            const std::shared_ptr<void> done(
                nullptr, [this, ticket](void*) { emit SchoolSwitchDone(ticket); });
            SubmitLobbyJob(
                LobbyRequestQueue::Load, [this, schoolId, done] { MoveToRoomSchool(schoolId); });
        },
        Qt::QueuedConnection);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void DataManager::MoveToRoomSchool(const QString& schoolId)
{
    qDebug() << "into GetUserInfoBySchoolId, and schoolId:" << schoolId;
    SetSchoolInfoList({});
    m_strSchoolId = schoolId;
    // The nickname was the old school's: room entry fetches the new one.
    m_strUsrNickName = QString();
    GetNewUidBySchoolId();
}

// ---- School role and default school ----------------------------------------

ServiceReply DataManager::SchoolLookupGet(const QString& url, const LobbyLogWords& words)
{
    const quint64 entry = m_dwEntry;
    const ServiceReply reply
        = LobbyGet(QUrl(url, QUrl::TolerantMode), ServiceReply::Envelope, words);
    // A lesson entered during the wait keeps the school it was entered in.
    if (entry != m_dwEntry) {
        qDebug() << "school look-up answered after a lesson entry, dropped";
        return ServiceReply::DroppedReply();
    }
    return reply;
}

int DataManager::GetSchoolRoleByUid(const QString& userId, const QString& schoolId)
{
    qDebug() << "into DataManager::GetSchoolRoleByUid, uid:" << userId << ",schoolId:" << schoolId;
    // The template is the one of the user's id in a school, whose user
    // placeholder is "{oldUserId}": either name takes the given id.
    const QString url = LobbyUrl::Fill(m_pSettings->m_strSchoolUserIdUrl,
        { { QStringLiteral("{userId}"), userId }, { QStringLiteral("{oldUserId}"), userId },
            { QStringLiteral("{schoolId}"), schoolId } });
    qDebug() << "into DataManager::GetSchoolRoleByUid, _url:" << RedactedUrl(url);
    static const LobbyLogWords words { QStringLiteral("GetSchoolRoleByUid netrequest error:"),
        QStringLiteral("GetschoolRoleByUid error:"),
        QStringLiteral("GetschoolRoleByUid error, shoud json object"),
        QStringLiteral("GetSchoolRoleByUid content"),
        QStringLiteral("DataManager::GetSchoolRoleByUid error,code:") };
    const ServiceReply reply = SchoolLookupGet(url, words);
    if (reply.usable()) {
        const SchoolLookupReply answer = SchoolLookupReply::Read(reply.data());
        if (answer.role)
            m_dwReportedSchoolRole = *answer.role;
        else
            qWarning() << "GetSchoolRoleByUid, the answer names no role as text; role kept:"
                       << m_dwReportedSchoolRole.load();
    }
    if (reply.usable() || reply.verdict() == ServiceReply::Refused)
        qDebug() << "exit DataManager::GetDefaultSchoolAndRole,current schoolId:"
                 << m_strSchoolId.get() << ",UserRole:" << m_dwReportedSchoolRole.load();
    return reply.outcome();
}

int DataManager::GetDefaultSchoolAndRole()
{
    qDebug() << "into DataManager::GetDefaultSchoolAndRole";
    const QString url = LobbyUrl::Fill(m_pSettings->m_strUserDefaultSchoolUrl,
        { { QStringLiteral("{userId}"), QString::number(m_dwUserId) } });
    qDebug() << "into DataManager::GetDefaultSchoolAndRole, _url:" << RedactedUrl(url);
    static const LobbyLogWords words { QStringLiteral("OnGetUsrInfo netrequest error:"),
        QStringLiteral("GetDefaultSchoolAndRole error:"),
        QStringLiteral("GetDefaultSchoolAndRole error, shoud json object"),
        QStringLiteral("GetDefaultSchoolAndRole content"),
        QStringLiteral("DataManager::GetDefaultSchoolAndRole error,code:") };
    const ServiceReply reply = SchoolLookupGet(url, words);
    if (reply.usable()) {
        const SchoolLookupReply answer = SchoolLookupReply::Read(reply.data());
        if (!answer.isObject)
            qWarning() << "GetDefaultSchoolAndRole, the data is not an object; nothing changed";
        else if (!answer.mistyped.isEmpty())
            qWarning() << "GetDefaultSchoolAndRole, ignored keys that are not text:"
                       << answer.mistyped;
        if (answer.schoolId)
            m_strSchoolId = *answer.schoolId;
        if (answer.role)
            m_dwReportedSchoolRole = *answer.role;
        if (answer.studentId)
            m_strStudentId = *answer.studentId;
    }
    qDebug() << "exit DataManager::GetDefaultSchoolAndRole,current schoolId:" << m_strSchoolId.get()
             << ",UserRole:" << m_dwReportedSchoolRole.load();
    return reply.outcome();
}
