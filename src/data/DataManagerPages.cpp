// Courseware pages, shared media and the conversion progress of uploads:
// the lists the service sends, the page and media messages of the room, and
// what the own user sends about them.

#include "data/DataManager.h"

#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/LogCategories.h"
#include "core/LogRedaction.h"
#include "core/PrivateFiles.h"
#include "core/ProfileSettings.h"
#include "core/SafePaths.h"
#include "core/Utilities.h"
#include "data/ClassroomMessage.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

// ---- Courseware pages --------------------------------------------------------

void DataManager::GetCourseWare(const QJsonObject& message)
{
    // Takes in the page list: drops pages that are gone after a reconnect, adds the unknown ones,
    // turns to the shared page and finally marks the list as received. Pages already held keep
    // their object.
    qDebug() << "DataManager::GetCourseWare enter";
    const QString cache = CachePath();
    if (!cache.isEmpty() && !QDir(cache).exists())
        qDebug() << "GetCourseWare mkpath result:" << PrivateFiles::MakeFolder(cache)
                 << "relatePath:" << cache;
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    const QJsonValue pages = data.value(QStringLiteral("presentations"));
    // Stays empty while the lists are still coming in at the start, so the first page list is not
    // reported as new pages.
    CourseWareInfoPtr newest;
    const QJsonArray list = pages.toArray();
    // Pages are dropped only if the message really holds an array. A missing list reads as an
    // empty one and would otherwise delete every page held.
    if (TakeCatchUp(CatchUpPages) && pages.isArray())
        DropPagesMissingFrom(list);
    for (int i = 0; i < list.size(); ++i) {
        if (!list[i].isObject())
            continue;
        const QJsonObject entry = list[i].toObject();
        const QString presentationId = entry.value(QStringLiteral("presentationId")).toString();
        // A list may repeat pages from earlier messages; they are skipped here, which also covers
        // an id that occurs twice in one list.
        if (GetCourseWareById(presentationId))
            continue;
        auto page = CourseWareInfoPtr::create();
        page->m_strPresentationId = presentationId;
        page->m_strWhiteboardId = entry.value(QStringLiteral("whiteboardId")).toString();
        page->m_strUrlPath = entry.value(QStringLiteral("slide")).toString();
        const QString fileName = FileNameFromUrl(QUrl(page->m_strUrlPath));
        // Blank pages share one picture directly in the cache folder, others get a folder named
        // after their id. With the cache "c/", a blank page has the path "c/blank.png", and page
        // p1 with the slide a.jpg has "c/p1/a.jpg". The cache path must end in a slash, since none
        // is added here.
        if (fileName == QLatin1String("blank.jpg")) {
            page->m_strDownloadPath = cache;
            page->m_strHeadPath = cache + QStringLiteral("blank.png");
        } else {
            // The id comes from a message, so it is made into a single path component before it
            // names a folder.
            page->m_strDownloadPath = cache + SafePathComponent(presentationId);
            page->m_strHeadPath = page->m_strDownloadPath + QLatin1Char('/') + fileName;
        }
        qDebug() << "index:" << i << ",presentationId:" << presentationId
                 << ",buddy headPath:" << page->m_strHeadPath;
        // The index is the position in the list as sent, counting skipped entries too, so new
        // pages are placed in the service's order.
        InsertCourseWare(i, page);
        if (m_dwListsReceived == DataPrepReady)
            newest = page;
    }
    const QString shared = data.value(QStringLiteral("presentationShare")).toString();
    // Looked up after the loop, so a page that came with this same message is found. An unknown
    // page, or the one already shown, causes no turn.
    if (const CourseWareInfoPtr page = GetCourseWareById(shared);
        page && shared != m_strCurPresentationId.get()) {
        Report<&DataManager::RemoteTrunPage>(page);
        m_strCurPresentationId = shared;
    }
    if (newest) {
        // If several pages are new, only the last of them is reported; the downloads below cover
        // them all.
        Report<&DataManager::AddNewPage>(newest);
        OnDownloadAllCourseWare();
    }
    // Has to come last. If this were the final list awaited and were marked earlier, the check in
    // the loop would see everything ready and take the first pages for new ones.
    MarkListReceived(DataPrepCourseWare);
}

// A list asked for again replaces the one held: pages it no longer has
// were deleted while the channel was down.
void DataManager::DropPagesMissingFrom(const QJsonArray& pages)
{
    // A set, so each held page is looked up without going through the list again.
    QSet<QString> listed;
    for (const QJsonValue& entry : pages)
        listed.insert(entry.toObject().value(QStringLiteral("presentationId")).toString());
    for (const CourseWareInfoPtr& page : CourseWare()) {
        const QString presentationId = page->m_strPresentationId;
        // TakeCourseWare removes the page and fails if it is already gone, in which case nothing
        // is reported.
        if (listed.contains(presentationId) || !TakeCourseWare(presentationId))
            continue;
        // Otherwise the id of a deleted page would stay the current one.
        if (presentationId == m_strCurPresentationId.get())
            m_strCurPresentationId = QString();
        // Reported only once all lists have arrived; before that the removal stays silent.
        if (m_dwListsReceived == DataPrepReady)
            Report<&DataManager::DelCoursePage>(presentationId);
    }
}

int DataManager::OnDownloadAllCourseWare()
{
    DownldManager* downloads = m_pDownloads;
    for (const CourseWareInfoPtr& page : CourseWare()) {
        // The shared blank picture is not fetched per page, so these pages are left out whether
        // the path has a folder in front or not.
        if (page->m_strHeadPath.endsWith(QLatin1String("/blank.png"))
            || page->m_strHeadPath == QLatin1String("blank.png"))
            continue;
        DownloadElem elem;
        elem.url = page->m_strUrlPath;
        elem.relatePath = page->m_strDownloadPath;
        // Identifies the page a download belongs to.
        elem.key = page->m_strPresentationId;
        elem.type = DownloadTypeCourseware;
        // Pages whose picture is on disk go straight to the finished ones. That is why the whole
        // list can be passed again whenever a page is added.
        if (QFileInfo::exists(page->m_strHeadPath))
            emit downloads->AddToFinishQueue(elem);
        else
            emit downloads->download(elem);
    }
    return 0;
}

void DataManager::OnRemoteTrunPage(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnRemoteTrunPage, message:" << message;
    // The own turn was already applied in OnLocalTrunPage. Applying the echo as well could turn
    // back to an older page if the user has moved on since.
    if (ClassroomMessage::IdFromValue(message.value(QStringLiteral("source"))) == m_dwUserId) {
        qCDebug(lcChannel) << "这是一个自己的消息，忽略. ";
        return;
    }
    const QString presentationId = PresentationIdOf(message);
    // A turn to a page not held is ignored, and the current page stays.
    if (const CourseWareInfoPtr page = GetCourseWareById(presentationId)) {
        Report<&DataManager::RemoteTrunPage>(page);
        m_strCurPresentationId = presentationId;
    }
}

// Also the echo of the own deletion: the page leaves every client's list
// when the service confirms it. The page list drops its current-page mark
// itself when the page it shows is the one deleted.
void DataManager::OnRemoteDelPage(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnRemoteDelPage, message:" << message;
    const QString presentationId = PresentationIdOf(message);
    // Reported only if the page was still held, so a repeated message has no further effect.
    if (TakeCourseWare(presentationId))
        Report<&DataManager::DelCoursePage>(presentationId);
}

// A missing data object or id gives an empty string, as Qt's JSON reads absent values as empty
// ones; callers then find no matching page.
QString DataManager::PresentationIdOf(const QJsonObject& message)
{
    return message.value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("presentationId"))
        .toString();
}

// Only asks for the deletion. The page stays in the list until the service's message reaches
// OnRemoteDelPage.
void DataManager::OnLocalDelPage(const QString& presentationId)
{
    QJsonObject data {
        { QStringLiteral("operatorId"), QString::number(m_dwUserId) },
        { QStringLiteral("roomId"), m_strRoomId.get() },
    };
    // An empty id is left out of the message altogether, not sent as an empty text.
    if (!presentationId.isEmpty())
        data.insert(QStringLiteral("presentationId"), presentationId);
    SendToRoom(MsgPageDelete, data);
}

void DataManager::OnLocalTrunPage(const QString& presentationId)
{
    // The permission is a bit in a mask. Without it neither the message is sent nor the current
    // page changed, so the user stays with the room.
    if (!(m_dwPermission & PermissionWhiteboard)) {
        qDebug() << "has none palette auth.";
        return;
    }
    WebSocketRequestById(MsgPageTurn, false, presentationId);
    // The own turn is applied at once; the service's echo is skipped.
    m_strCurPresentationId = presentationId;
}

// Sends the request and adds no page to the held list itself.
void DataManager::OnAddWhiteBoard()
{
    SendToRoom(MsgWhiteboardAdded,
        QJsonObject {
            { QStringLiteral("operatorId"), QString::number(m_dwUserId) },
            { QStringLiteral("roomId"), m_strRoomId.get() },
        });
}

// ---- Shared media --------------------------------------------------------------

namespace {

// The comparison is exact, so "Audio" with a capital reads as unknown. OnLocalMediaSeek sends such
// a medium without a message type.
int MediaTypeFromText(const QString& type)
{
    if (type == QLatin1String("audio"))
        return MediaInfo::TypeAudio;
    if (type == QLatin1String("video"))
        return MediaInfo::TypeVideo;
    return MediaInfo::TypeUnknown;
}

// A whole JSON number; a fraction or any other type reads as 0.
int WholeNumber(const QJsonValue& value)
{
    return value.toInt(0);
}

} // namespace

void DataManager::GetMediaList(const QJsonObject& message)
{
    qCDebug(lcChannel) << "DataManager::GetMediaList enter";
    QJsonObject data;
    // Stops on a message without usable data, before anything held is changed.
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    const QString shared = data.value(QStringLiteral("mediaShare")).toString();
    const QString status = data.value(QStringLiteral("mediaStatus")).toString();
    const int seek = WholeNumber(data.value(QStringLiteral("seek")));
    const QJsonValue medias = data.value(QStringLiteral("medias"));
    // Comes before the hidden check, so a message without a media list does not change the shared
    // medium either.
    if (!medias.isArray())
        return;
    // Done before the check for an empty list, because a room that hides its medium may send no
    // media along with it.
    if (status == QLatin1String("hidden"))
        m_strMediaId = QString(); // the room shows no medium now
    if (medias.toArray().isEmpty()) {
        qCDebug(lcChannel) << "GetMediaList, media is empty and no need donwload";
        return;
    }
    for (const QJsonValue& element : medias.toArray()) {
        if (!element.isObject())
            continue;
        // Returns the id for media already held as well, so the sharing state below is applied to
        // old and new ones alike.
        const QString mediaId = AddMedia(element.toObject());
        if (mediaId == shared && status != QLatin1String("hidden"))
            ApplySharedMedia(mediaId, status, seek);
    }
}

// Adds a medium unless its id is already held; a held one keeps its address, duration and play
// state.
QString DataManager::AddMedia(const QJsonObject& entry)
{
    const QString mediaId = entry.value(QStringLiteral("mediaId")).toString();
    if (GetMediaInfoById(mediaId))
        return mediaId;
    auto media = MediaInfoPtr::create();
    media->mediaId = mediaId;
    media->urlPath = entry.value(QStringLiteral("url")).toString();
    media->slidePath = entry.value(QStringLiteral("slide")).toString();
    media->duration = WholeNumber(entry.value(QStringLiteral("duration")));
    media->mediaType = MediaTypeFromText(entry.value(QStringLiteral("type")).toString());
    qCDebug(lcChannel) << "buddy urlPath:" << Redacted(media->urlPath) << "mediaId:" << mediaId
                       << "slidePath" << media->slidePath;
    AppendMedia(media);
    return mediaId;
}

// Brings the held medium in line with what the room shares. With the status "pause" and seek 30 it
// gets position 30 and the paused state and becomes the current medium.
void DataManager::ApplySharedMedia(const QString& mediaId, const QString& status, int seek)
{
    // Any status other than play and pause maps to NotShared: the position is still taken over,
    // but the play state and the current medium stay as they were.
    const int state = status == QLatin1String("play") ? MediaInfo::Playing
        : status == QLatin1String("pause")            ? MediaInfo::Paused
                                                      : MediaInfo::NotShared;
    ChangeMedia(mediaId, [&](MediaInfo& media) {
        media.seek = seek;
        if (state != MediaInfo::NotShared)
            media.playState = state;
    });
    if (state != MediaInfo::NotShared)
        m_strMediaId = mediaId;
}

void DataManager::OnMediaClose(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnMediaClose, message:" << message;
    const QString mediaId = message.value(QStringLiteral("data"))
                                .toObject()
                                .value(QStringLiteral("mediaId"))
                                .toString();
    // A close for a medium that is not held is ignored, and the player stays.
    if (!GetMediaInfoById(mediaId))
        return;
    // The centre area shows pages again only once no medium is shared.
    if (mediaId == m_strMediaId.get())
        m_strMediaId = QString();
    Report<&DataManager::DestroyAvPlayer>();
}

// The shared media player learns of media from the media list and the close
// message alone: another client's seek, deletion or switch is only logged.
void DataManager::OnRemoteMediaSeek(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnRemoteMediaSeek, message:" << message;
}

void DataManager::OnRemoteDelMedia(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnRemoteDelMedia, message:" << message;
}

void DataManager::OnRemoteSwitchMedia(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnRemoteSwitchMedia, message:" << message;
}

// Tells the room of the own user's seek, play or pause. It only sends: the position and state of
// the held medium are not changed here.
void DataManager::OnLocalMediaSeek(const QString& mediaId, int seek, bool play)
{
    const MediaInfoPtr media = GetMediaInfoById(mediaId);
    // The kind of medium decides the message type, so nothing can be sent for an unknown id.
    if (!media)
        return;
    QJsonObject data {
        { QStringLiteral("operatorId"), QString::number(m_dwUserId) },
        { QStringLiteral("roomId"), m_strRoomId.get() },
        { QStringLiteral("seek"), seek },
        { QStringLiteral("timestamp"), QDateTime::currentSecsSinceEpoch() },
        { QStringLiteral("state"), play ? QStringLiteral("play") : QStringLiteral("pause") },
    };
    if (!mediaId.isEmpty())
        data.insert(QStringLiteral("mediaId"), mediaId);
    // Built by hand and not through SendToRoom, which is given a message type, because here the
    // type may have to be left out.
    QJsonObject envelope {
        { QStringLiteral("source"), QString::number(m_dwUserId) },
        { QStringLiteral("dest"), m_strRoomId.get() },
        { QStringLiteral("data"), data },
    };
    // A medium of neither kind goes out without a type, as the service
    // expects of it.
    if (media->mediaType == MediaInfo::TypeVideo)
        envelope.insert(QStringLiteral("type"), int(MsgVideoSeek));
    else if (media->mediaType == MediaInfo::TypeAudio)
        envelope.insert(QStringLiteral("type"), int(MsgAudioSeek));
    Send(QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
}

// Sends the deletion and leaves the held media as they are. Every type other than audio, the
// unknown one included, goes out as a video deletion.
void DataManager::OnLocalDelMedia(const QString& mediaId, int type)
{
    QJsonObject data {
        { QStringLiteral("operatorId"), QString::number(m_dwUserId) },
        { QStringLiteral("roomId"), m_strRoomId.get() },
    };
    if (!mediaId.isEmpty())
        data.insert(QStringLiteral("mediaId"), mediaId);
    SendToRoom(type == MediaInfo::TypeAudio ? MsgAudioDelete : MsgVideoDelete, data);
}

void DataManager::OnLocalSwitchMedia()
{
    // Switching media hangs on the same permission bit as turning pages.
    if (!(m_dwPermission & PermissionWhiteboard)) {
        qDebug() << "has none media auth.";
        return;
    }
    WebSocketRequestById(MsgMediaSwitch, false, QString());
}

// Only asks the room to close the medium; m_strMediaId is cleared in OnMediaClose when the close
// message arrives. An id that is not held sends nothing.
void DataManager::OnRequestCloseMedia(const QString& mediaId)
{
    if (const MediaInfoPtr media = GetMediaInfoById(mediaId))
        WebSocketRequestById(MsgMediaClose, false, mediaId, media->mediaType);
}

// ---- Conversion progress -------------------------------------------------------

void DataManager::GetCourseTransProgress(const QJsonObject& message)
{
    qCDebug(lcChannel) << "GetCourseTransProgress enter, and msg:" << message;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    const QJsonValue progress = data.value(QStringLiteral("progress"));
    // A missing progress or one sent as text would read as 0 and set the display back, so such a
    // message is dropped.
    if (!progress.isDouble())
        return;
    // The progress counts in percent, hence the fixed total of 100; the presentation id tells
    // which upload it belongs to.
    Report<&DataManager::uploadProgress>(
        progress.toInt(), 100, data.value(QStringLiteral("presentationId")).toString());
}

void DataManager::GetMediaTransProgress(const QJsonObject& message)
{
    // Shared media show no conversion progress; the report is only logged.
    qCDebug(lcChannel) << "GetMediaTransProgress enter, and msg:" << message;
}

void DataManager::GetMediaTransResult(const QJsonObject& message)
{
    // Like the progress of media, the result is only logged and changes nothing held here.
    qCDebug(lcChannel) << "GetMediaTransResult enter, and msg:" << message;
}
