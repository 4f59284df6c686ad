#pragma once

#include "core/CourseWareInfo.h"
#include "core/Guarded.h"
#include "core/UserInfo.h"
#include "data/MarkInfo.h"
#include "data/MediaInfo.h"
#include "data/SchoolInfo.h"
#include "data/SchoolListInfo.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// The state of one lesson (and of the lobby around it) that the
// DataManager keeps.
//
// Threads: the "Profile Manager" thread writes this state while the GUI and
// "Download Manager" threads read it. Numbers are atomics and texts are
// Guarded. The lists hold shared records that are never changed once they
// are in a list (a change puts a changed copy in their place), so a pane
// keeps a consistent record for as long as it holds it; the lists
// themselves are read and written only under the lock, through the
// operations below.
class DataManagerPrivate
{
public:
    DataManagerPrivate() = default;
    DataManagerPrivate(const DataManagerPrivate&) = delete;
    DataManagerPrivate& operator=(const DataManagerPrivate&) = delete;

    // Participants.
    UserInfoPtr GetUserInfoByUid(const QString& uid) const;
    UserInfoPtr GetUserInfo(int uid) const;
    QList<UserInfoPtr> Users() const; // ascending user id
    void PutUser(const UserInfoPtr& user);
    UserInfoPtr TakeUser(int uid);
    // Replaces the participant's record by a changed copy; null when unknown.
    UserInfoPtr ChangeUser(int uid, const std::function<void(UserInfo&)>& change);

    // Courseware pages, in the service's order.
    CourseWareInfoPtr GetCourseWareById(const QString& presentationId) const;
    QList<CourseWareInfoPtr> CourseWare() const;
    void InsertCourseWare(int index, const CourseWareInfoPtr& page);
    QString GetWhiteboardIdByPresentationId(const QString& presentationId) const;
    QString GetPresentationIdByWhiteboardId(const QString& whiteboardId) const;
    QString GetHeadPathByWhiteboardId(const QString& whiteboardId) const;
    // Takes the first page with that id out of the list; null when none.
    CourseWareInfoPtr TakeCourseWare(const QString& presentationId);

    // Shared media, in the order they first arrived.
    MediaInfoPtr GetMediaInfoById(const QString& mediaId) const;
    QList<MediaInfoPtr> Medias() const;
    void AppendMedia(const MediaInfoPtr& media);
    // Replaces the medium's record by a changed copy; null when unknown.
    MediaInfoPtr ChangeMedia(const QString& mediaId, const std::function<void(MediaInfo&)>& change);

    // Marks of the own user.
    QList<MarkInfoPtr> Marks() const;
    void AppendMark(const MarkInfoPtr& mark);
    // Empties the mark list; the marks it held.
    QList<MarkInfoPtr> TakeMarks();
    MarkInfoPtr GetMarkItemById(const QString& id) const;
    // Takes the first mark with that id out of the list; null when none.
    MarkInfoPtr RemoveMarkItemById(const QString& id);
    // Replaces the first mark with that id by a changed copy; null when none.
    MarkInfoPtr ChangeMark(const QString& id, const std::function<void(MarkInfo&)>& change);

    // Lessons of the current school.
    QList<SchoolInfoPtr> SchoolInfoList() const;
    void SetSchoolInfoList(const QList<SchoolInfoPtr>& lessons);
    // The lobby's past lessons of the current school (one page for a
    // teacher or a student, all of them for anyone else).
    QList<SchoolInfoPtr> HisSchoolInfoList() const;
    void SetHisSchoolInfoList(const QList<SchoolInfoPtr>& lessons);
    // The user's schools, by school id.
    SchoolListInfoMap SchoolListMap() const;
    // Adds the schools, replacing those with the same id.
    void PutSchools(const SchoolListInfoMap& schools);

    // Empties the lesson's lists (participants, pages, media, marks).
    void ReleaseResource();

    std::atomic<bool> m_bLiked { false };
    std::atomic<bool> m_bDevInfoRequested { false };
    std::atomic<bool> m_bReconnect { false };
    // The outcome of the latest join renewal (UserJoinReq), read by the
    // channel's thread right after it asked for one; atomic because anyone
    // may ask for a renewal, from any thread.
    std::atomic<bool> m_bJoinRenewed { false };
    // The own role text is "TEACHER".
    std::atomic<bool> m_bIsTeacher { false };
    // The exit paths offer the teacher's exit dialog only while this is set;
    // nothing in a lesson asks a teacher for feedback yet.
    std::atomic<bool> m_bTeacherFeedback { false };
    std::atomic<int> m_dwUserId { 0 };
    std::atomic<int> m_dwUserRole { 0 }; // own RoleCode in the lesson
    std::atomic<int> m_dwLogoutStatus { 0 }; // reason of the logout sent; 0 while none
    std::atomic<int> m_dwSchoolRole {
        0
    }; // own role in the lobby's school: a LobbyReplies::LobbyRole
    std::atomic<int> m_dwNetworkTested { 0 };
    std::atomic<qint64> m_startTm { 0 }; // lesson start, seconds since 1970 UTC
    std::atomic<qint64> m_endTm { 0 };
    std::atomic<qint64> m_dwLastKeepAliveTime { 0 }; // seconds since 1970 UTC
    std::atomic<int> m_dwLikeCount { 0 };
    std::atomic<qint64> m_dwLastMarkTime { 0 };
    // The clock of the mark rules, seconds since 1970 UTC. Set once before
    // the lesson (tests fix it); read on the "Profile Manager" thread.
    std::function<qint64()> m_fnSecondsNow = [] { return QDateTime::currentSecsSinceEpoch(); };

    Guarded<QString> m_strUserName; // own full name from the join reply
    Guarded<QString> m_strUsrNickName; // own nickname from the lobby
    Guarded<QString> m_strAvatarUrl;
    Guarded<QString> m_strLessonName;
    Guarded<QString> m_strRoomId;
    Guarded<QString> m_strToken;
    Guarded<QString> m_strLessonId;
    Guarded<QString> m_strRoomPwd;
    Guarded<QString> m_strAppId;
    Guarded<QString> m_strChannelKey;
    Guarded<QString> m_strTeacherId;
    Guarded<QString> m_strTeacherName;
    Guarded<QString> m_strTeacherAvatar;
    Guarded<QString> m_strSchoolId;
    Guarded<QString> m_strStudentId;
    Guarded<QString> m_strCurPresentationId; // the page shown to the room
    Guarded<QString> m_strMediaId;
    Guarded<QString> m_strCurWhiteboardId; // the board the drawing surface shows

    // The user in the lobby's current school. Kept apart from the lesson's
    // role and teacher id, which entering a lesson overwrites: the lobby
    // still needs its own after the lesson.
    Guarded<QString> m_strLobbyTeacherId; // the user's teacher id in the school
    // The past-lesson pages as the service last counted them: the current
    // page (from 1) and the number of pages.
    std::atomic<int> m_dwHisCurPage { 1 };
    std::atomic<int> m_dwHisTotalPage { 0 };
    const QString m_strUserAvatarPrefix = QStringLiteral("user_avatar_");
    const QString m_strTeacherAvatarPrefix = QStringLiteral("teacher_avatar_");

private:
    CourseWareInfoPtr PageOfWhiteboard(const QString& whiteboardId) const;

    mutable QMutex m_lock;
    QMap<int, UserInfoPtr> m_mapUsers;
    QList<CourseWareInfoPtr> m_vCourseWare;
    QList<MediaInfoPtr> m_vMediaInfo;
    QList<MarkInfoPtr> m_vMarkInfo;
    QList<SchoolInfoPtr> m_vSchoolInfo;
    QList<SchoolInfoPtr> m_vHisSchoolInfo;
    SchoolListInfoMap m_mapSchoolList;
};
