/*
 * Keeps the records of a lesson and the lobby's school lists in Qt containers behind one mutex.
 * Each operation holds the lock for its own duration only, so two calls in a row are not one
 * atomic step. Readers get shared pointers or implicitly shared list copies, which stay valid
 * after the lock is released. The list look-ups, removals and changes go through the templates
 * below, which take no lock themselves and rely on the caller holding it.
 */
#include "data/DataManagerPrivate.h"

#include <QDebug>
#include <QMutexLocker>

#include <utility>

namespace {

// The lists are searched in order and the first match counts: ids may repeat.
template <typename T, typename Match>
QSharedPointer<T> FindFirst(const QList<QSharedPointer<T>>& list, Match match)
{
    // The match gets a dereferenced record, so the list must hold no null pointers.
    for (const QSharedPointer<T>& item : list) {
        if (match(*item))
            return item;
    }
    return QSharedPointer<T>();
}

template <typename T, typename Match>
QSharedPointer<T> TakeFirst(QList<QSharedPointer<T>>& list, Match match)
{
    // Returning straight after the removal keeps the shifted indexes from mattering. With ids A,
    // B, B, taking B leaves A, B, and the second B is what the next look-up finds.
    for (int i = 0; i < list.size(); ++i) {
        if (match(*list[i]))
            return list.takeAt(i);
    }
    return QSharedPointer<T>();
}

// Records in a list are never changed in place: the first match is replaced
// by a changed copy, so a pane holding the old record keeps a consistent one.
template <typename T, typename Match, typename Copy>
QSharedPointer<T> ChangeFirst(
    QList<QSharedPointer<T>>& list, Match match, Copy copy, const std::function<void(T&)>& change)
{
    // Iterating the non-const list detaches it from copies handed out earlier, so a snapshot still
    // shows the old record after the slot below is replaced.
    for (QSharedPointer<T>& item : list) {
        if (match(*item)) {
            QSharedPointer<T> changed = copy(*item);
            change(*changed);
            item = changed;
            return changed;
        }
    }
    return QSharedPointer<T>();
}

auto PageWithId(const QString& id)
{
    // The id is captured by value, so the returned predicate does not depend on the caller's
    // string staying alive.
    return [id](const CourseWareInfo& page) { return page.m_strPresentationId == id; };
}

auto MediaWithId(const QString& id)
{
    return [id](const MediaInfo& media) { return media.mediaId == id; };
}

auto MarkWithId(const QString& id)
{
    return [id](const MarkInfo& mark) { return mark.m_strUuid == id; };
}

} // namespace

UserInfoPtr DataManagerPrivate::GetUserInfoByUid(const QString& uid) const
{
    // Text that is no decimal int converts to 0: "12" looks up user 12, "abc" looks up user 0.
    UserInfoPtr user = GetUserInfo(uid.toInt(nullptr, 10));
    if (!user)
        qDebug() << "GetUserInfoByUid not find and break, targetUserId:" << uid;
    return user;
}

UserInfoPtr DataManagerPrivate::GetUserInfo(int uid) const
{
    QMutexLocker lock(&m_lock);
    // Unlike operator[] on a mutable map, value() adds no entry for an unknown id; it returns a
    // null pointer.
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
    // The key comes from the record, so the user must not be null. A record already stored under
    // that id is replaced.
    m_mapUsers.insert(user->m_dwUid, user);
}

UserInfoPtr DataManagerPrivate::TakeUser(int uid)
{
    QMutexLocker lock(&m_lock);
    return m_mapUsers.take(uid);
}

UserInfoPtr DataManagerPrivate::ChangeUser(int uid, const std::function<void(UserInfo&)>& change)
{
    // The lock stays held while the change runs. The mutex is not recursive, so a change that
    // calls back into this object would deadlock.
    QMutexLocker lock(&m_lock);
    const UserInfoPtr current = m_mapUsers.value(uid);
    if (!current)
        return UserInfoPtr();
    UserInfoPtr changed = UserInfo::Copy(*current);
    change(*changed);
    // The copy is stored under the uid passed in, so the change must leave the record's own id
    // alone.
    m_mapUsers.insert(uid, changed);
    return changed;
}

CourseWareInfoPtr DataManagerPrivate::GetCourseWareById(const QString& presentationId) const
{
    QMutexLocker lock(&m_lock);
    return FindFirst(m_vCourseWare, PageWithId(presentationId));
}

QList<CourseWareInfoPtr> DataManagerPrivate::CourseWare() const
{
    QMutexLocker lock(&m_lock);
    return m_vCourseWare;
}

void DataManagerPrivate::InsertCourseWare(int index, const CourseWareInfoPtr& page)
{
    QMutexLocker lock(&m_lock);
    // An index past the end appends: with 3 pages, index 10 becomes 3. Only the upper bound is
    // capped, so callers pass 0 or more.
    m_vCourseWare.insert(qMin(index, m_vCourseWare.size()), page);
}

QString DataManagerPrivate::GetWhiteboardIdByPresentationId(const QString& presentationId) const
{
    // The look-up takes the lock itself; taking it here as well would deadlock. The shared pointer
    // keeps the page alive once the lock is released.
    const CourseWareInfoPtr page = GetCourseWareById(presentationId);
    return page ? page->m_strWhiteboardId : QString();
}

QString DataManagerPrivate::GetPresentationIdByWhiteboardId(const QString& whiteboardId) const
{
    const CourseWareInfoPtr page = PageOfWhiteboard(whiteboardId);
    return page ? page->m_strPresentationId : QString();
}

QString DataManagerPrivate::GetHeadPathByWhiteboardId(const QString& whiteboardId) const
{
    const CourseWareInfoPtr page = PageOfWhiteboard(whiteboardId);
    return page ? page->m_strHeadPath : QString();
}

CourseWareInfoPtr DataManagerPrivate::PageOfWhiteboard(const QString& whiteboardId) const
{
    QMutexLocker lock(&m_lock);
    // Capturing by reference is enough, as the predicate is used up before this call returns. An
    // empty id matches the first page whose whiteboard id is empty.
    return FindFirst(m_vCourseWare, [&whiteboardId](const CourseWareInfo& page) {
        return page.m_strWhiteboardId == whiteboardId;
    });
}

CourseWareInfoPtr DataManagerPrivate::TakeCourseWare(const QString& presentationId)
{
    QMutexLocker lock(&m_lock);
    return TakeFirst(m_vCourseWare, PageWithId(presentationId));
}

MediaInfoPtr DataManagerPrivate::GetMediaInfoById(const QString& mediaId) const
{
    QMutexLocker lock(&m_lock);
    return FindFirst(m_vMediaInfo, MediaWithId(mediaId));
}

QList<MediaInfoPtr> DataManagerPrivate::Medias() const
{
    QMutexLocker lock(&m_lock);
    return m_vMediaInfo;
}

void DataManagerPrivate::AppendMedia(const MediaInfoPtr& media)
{
    QMutexLocker lock(&m_lock);
    // Ids are not checked here: a second record with the same id stays hidden behind the first in
    // look-ups and changes.
    m_vMediaInfo.append(media);
}

MediaInfoPtr DataManagerPrivate::ChangeMedia(
    const QString& mediaId, const std::function<void(MediaInfo&)>& change)
{
    QMutexLocker lock(&m_lock);
    // The change runs under the lock, as in ChangeUser, with the same ban on calling back.
    return ChangeFirst(m_vMediaInfo, MediaWithId(mediaId), &MediaInfo::Copy, change);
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

QList<MarkInfoPtr> DataManagerPrivate::TakeMarks()
{
    QMutexLocker lock(&m_lock);
    // The swap happens under one lock, so a mark appended from another thread lands either in the
    // returned list or in the fresh one and is not lost.
    return std::exchange(m_vMarkInfo, {});
}

MarkInfoPtr DataManagerPrivate::GetMarkItemById(const QString& id) const
{
    QMutexLocker lock(&m_lock);
    return FindFirst(m_vMarkInfo, MarkWithId(id));
}

MarkInfoPtr DataManagerPrivate::RemoveMarkItemById(const QString& id)
{
    QMutexLocker lock(&m_lock);
    return TakeFirst(m_vMarkInfo, MarkWithId(id));
}

MarkInfoPtr DataManagerPrivate::ChangeMark(
    const QString& id, const std::function<void(MarkInfo&)>& change)
{
    QMutexLocker lock(&m_lock);
    return ChangeFirst(
        m_vMarkInfo, MarkWithId(id), [](const MarkInfo& mark) { return MarkInfoPtr::create(mark); },
        change);
}

QList<SchoolInfoPtr> DataManagerPrivate::SchoolInfoList() const
{
    QMutexLocker lock(&m_lock);
    return m_vSchoolInfo;
}

void DataManagerPrivate::SetSchoolInfoList(const QList<SchoolInfoPtr>& lessons)
{
    QMutexLocker lock(&m_lock);
    m_vSchoolInfo = lessons;
}

QList<SchoolInfoPtr> DataManagerPrivate::HisSchoolInfoList() const
{
    QMutexLocker lock(&m_lock);
    return m_vHisSchoolInfo;
}

void DataManagerPrivate::SetHisSchoolInfoList(const QList<SchoolInfoPtr>& lessons)
{
    QMutexLocker lock(&m_lock);
    m_vHisSchoolInfo = lessons;
}

SchoolListInfoMap DataManagerPrivate::SchoolListMap() const
{
    QMutexLocker lock(&m_lock);
    return m_mapSchoolList;
}

void DataManagerPrivate::PutSchools(const SchoolListInfoMap& schools)
{
    QMutexLocker lock(&m_lock);
    // Merges rather than replaces: with schools 1 and 2 stored, putting 2 and 3 leaves 1, the new
    // 2, and 3.
    for (auto it = schools.begin(); it != schools.end(); ++it)
        m_mapSchoolList.insert(it.key(), it.value());
}

void DataManagerPrivate::ReleaseResource()
{
    qDebug() << "\n into DataManager::ReleaseResource";
    // One hold of the lock covers all four clears, so no other operation runs between them. The
    // school lists and the atomic and guarded fields keep their values, and records still held
    // elsewhere live on.
    QMutexLocker lock(&m_lock);
    m_vCourseWare.clear();
    m_vMediaInfo.clear();
    m_vMarkInfo.clear();
    m_mapUsers.clear();
    qDebug() << "exit DataManager::ReleaseResource";
}
