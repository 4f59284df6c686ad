/*
 * Holds the lesson's users, courseware pages, media, marks and school list, shared between threads
 * under the one mutex m_lock. Lookups return shared pointers and list getters return copies, so
 * callers go on using them after the lock is released. The Change methods do not edit a stored
 * entry: they copy it, alter the copy and put it in the old one's place. A pointer fetched earlier
 * therefore keeps showing the old state, and must be fetched again to see the change.
 */
#include "classroom/DataManagerPrivate.h"

#include <QDebug>
#include <QMutexLocker>

UserInfoPtr DataManagerPrivate::GetUserInfoByUid(const QString& uid) const
{
    // Text that is no number converts to 0 and is looked up as user 0. The lock is taken inside
    // GetUserInfo.
    UserInfoPtr user = GetUserInfo(uid.toInt(nullptr, 10));
    if (!user)
        qDebug() << "GetUserInfoByUid not find and break, targetUserId:" << uid;
    return user;
}

UserInfoPtr DataManagerPrivate::GetUserInfo(int uid) const
{
    QMutexLocker lock(&m_lock);
    // For an unknown uid, value returns a null pointer and adds no entry.
    return m_mapUsers.value(uid);
}

QList<UserInfoPtr> DataManagerPrivate::Users() const
{
    QMutexLocker lock(&m_lock);
    return m_mapUsers.values();
}

void DataManagerPrivate::PutUser(const UserInfoPtr& user)
{
    QMutexLocker lock(&m_lock);
    // The uid is the key, so a user already stored under it is replaced. The pointer must not be
    // null.
    m_mapUsers.insert(user->m_dwUid, user);
}

UserInfoPtr DataManagerPrivate::TakeUser(int uid)
{
    QMutexLocker lock(&m_lock);
    return m_mapUsers.take(uid);
}

// Returns the altered copy now stored, or null if the uid is unknown, in which case change is not
// called.
UserInfoPtr DataManagerPrivate::ChangeUser(int uid, const std::function<void(UserInfo&)>& change)
{
    QMutexLocker lock(&m_lock);
    const UserInfoPtr current = m_mapUsers.value(uid);
    if (!current)
        return UserInfoPtr();
    UserInfoPtr changed = UserInfo::Copy(*current);
    // Runs with the lock held, so other threads wait for it: keep it short. It must leave m_dwUid
    // alone, since the copy is stored under the uid passed in.
    change(*changed);
    m_mapUsers.insert(uid, changed);
    return changed;
}

CourseWareInfoPtr DataManagerPrivate::GetCourseWareById(const QString& presentationId) const
{
    QMutexLocker lock(&m_lock);
    for (const CourseWareInfoPtr& page : m_vCourseWare) {
        if (page->m_strPresentationId == presentationId)
            return page;
    }
    return CourseWareInfoPtr();
}

QList<CourseWareInfoPtr> DataManagerPrivate::CourseWare() const
{
    QMutexLocker lock(&m_lock);
    return m_vCourseWare;
}

void DataManagerPrivate::InsertCourseWare(int index, const CourseWareInfoPtr& page)
{
    QMutexLocker lock(&m_lock);
    // An index past the end appends: 10 with three pages inserts at 3. Only the upper end is
    // limited, so the index must not be negative.
    m_vCourseWare.insert(qMin(index, m_vCourseWare.size()), page);
}

QString DataManagerPrivate::GetWhiteboardIdByPresentationId(const QString& presentationId) const
{
    const CourseWareInfoPtr page = GetCourseWareById(presentationId);
    // No lock here, as GetCourseWareById takes it. An empty result means an unknown page or a page
    // without a whiteboard id.
    return page ? page->m_strWhiteboardId : QString();
}

QString DataManagerPrivate::GetPresentationIdByWhiteboardId(const QString& whiteboardId) const
{
    QMutexLocker lock(&m_lock);
    for (const CourseWareInfoPtr& page : m_vCourseWare) {
        // The first page with this whiteboard id wins; without a match the result is empty.
        if (page->m_strWhiteboardId == whiteboardId)
            return page->m_strPresentationId;
    }
    return QString();
}

QString DataManagerPrivate::GetHeadPathByWhiteboardId(const QString& whiteboardId) const
{
    QMutexLocker lock(&m_lock);
    for (const CourseWareInfoPtr& page : m_vCourseWare) {
        if (page->m_strWhiteboardId == whiteboardId)
            return page->m_strHeadPath;
    }
    return QString();
}

CourseWareInfoPtr DataManagerPrivate::TakeCourseWare(const QString& presentationId)
{
    QMutexLocker lock(&m_lock);
    for (int i = 0; i < m_vCourseWare.size(); ++i) {
        // Removes the first match only and returns at once, so the shifted indexes do not matter.
        if (m_vCourseWare[i]->m_strPresentationId == presentationId)
            return m_vCourseWare.takeAt(i);
    }
    return CourseWareInfoPtr();
}

MediaInfoPtr DataManagerPrivate::GetMediaInfoById(const QString& mediaId) const
{
    QMutexLocker lock(&m_lock);
    for (const MediaInfoPtr& media : m_vMediaInfo) {
        if (media->mediaId == mediaId)
            return media;
    }
    return MediaInfoPtr();
}

QList<MediaInfoPtr> DataManagerPrivate::Medias() const
{
    QMutexLocker lock(&m_lock);
    return m_vMediaInfo;
}

void DataManagerPrivate::AppendMedia(const MediaInfoPtr& media)
{
    QMutexLocker lock(&m_lock);
    m_vMediaInfo.append(media);
}

// Works as ChangeUser does, but searches a list; the first entry with the id is changed.
MediaInfoPtr DataManagerPrivate::ChangeMedia(
    const QString& mediaId, const std::function<void(MediaInfo&)>& change)
{
    QMutexLocker lock(&m_lock);
    // The reference must be non-const, because assigning to it below replaces the list's own entry
    // and keeps its position. Lists handed out by Medias earlier still hold the old entry.
    for (MediaInfoPtr& media : m_vMediaInfo) {
        if (media->mediaId == mediaId) {
            MediaInfoPtr changed = MediaInfo::Copy(*media);
            change(*changed);
            media = changed;
            return changed;
        }
    }
    return MediaInfoPtr();
}

QList<MarkInfoPtr> DataManagerPrivate::Marks() const
{
    QMutexLocker lock(&m_lock);
    return m_vMarkInfo;
}

void DataManagerPrivate::AppendMark(const MarkInfoPtr& mark)
{
    QMutexLocker lock(&m_lock);
    m_vMarkInfo.append(mark);
}

MarkInfoPtr DataManagerPrivate::GetMarkItemById(const QString& id) const
{
    QMutexLocker lock(&m_lock);
    for (const MarkInfoPtr& mark : m_vMarkInfo) {
        if (mark->m_strUuid == id)
            return mark;
    }
    return MarkInfoPtr();
}

MarkInfoPtr DataManagerPrivate::RemoveMarkItemById(const QString& id)
{
    QMutexLocker lock(&m_lock);
    for (int i = 0; i < m_vMarkInfo.size(); ++i) {
        // The caller receives the removed mark, or null if the id is not found.
        if (m_vMarkInfo[i]->m_strUuid == id)
            return m_vMarkInfo.takeAt(i);
    }
    return MarkInfoPtr();
}

MarkInfoPtr DataManagerPrivate::ChangeMark(
    const QString& id, const std::function<void(MarkInfo&)>& change)
{
    QMutexLocker lock(&m_lock);
    for (MarkInfoPtr& mark : m_vMarkInfo) {
        if (mark->m_strUuid == id) {
            // Copying the mark first keeps readers on other threads from seeing it half changed.
            auto changed = MarkInfoPtr::create(*mark);
            change(*changed);
            mark = changed;
            return changed;
        }
    }
    return MarkInfoPtr();
}

QList<SchoolInfoPtr> DataManagerPrivate::SchoolInfoList() const
{
    QMutexLocker lock(&m_lock);
    return m_vSchoolInfo;
}

void DataManagerPrivate::SetSchoolInfoList(const QList<SchoolInfoPtr>& lessons)
{
    QMutexLocker lock(&m_lock);
    // Replaces the whole list; nothing is merged with the former entries.
    m_vSchoolInfo = lessons;
}

void DataManagerPrivate::ReleaseResource()
{
    qDebug() << "\n into DataManager::ReleaseResource";
    // One lock spans the four clears, so no reader finds some containers emptied and others still
    // full. Entries live on while someone holds a pointer to them, and the school list is kept.
    QMutexLocker lock(&m_lock);
    m_vCourseWare.clear();
    m_vMediaInfo.clear();
    m_vMarkInfo.clear();
    m_mapUsers.clear();
    qDebug() << "exit DataManager::ReleaseResource";
}
