/*
 * Runs the client's side of a lesson: it reads the server configuration, joins the room over HTTP,
 * opens the classroom channel, and turns channel messages into handler calls and requests into
 * outgoing messages. Its own signals serve as the requests, connected to its slots in the
 * constructor. Entering a room goes through clean-up, network test, join, media key and socket in
 * that order; login and the list requests follow once the socket connects. HTTP requests wait in a
 * local event loop, so m_dwEntry numbers the entries and lets a step notice that its lesson was
 * left. A lost channel renews the join, re-opens, then catches up.
 */
#include "data/DataManager.h"

#include "core/AppNativeProperty.h"
#include "core/BlockingWaits.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/FileRemoval.h"
#include "core/HttpClient.h"
#include "core/IniFile.h"
#include "core/IspLookup.h"
#include "core/LogCategories.h"
#include "core/LogRedaction.h"
#include "core/NoticeCodes.h"
#include "core/PeerText.h"
#include "core/ProfileSettings.h"
#include "core/Roles.h"
#include "core/SafePaths.h"
#include "core/ServerConfig.h"
#include "core/Timings.h"
#include "core/Utilities.h"
#include "core/VersionCheck.h"
#include "core/WebSockClient.h"
#include "data/ClassroomMessage.h"
#include "data/NetworkTest.h"
#include "data/RoomService.h"
#include "data/chatImageStruct.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>

namespace {

// The failure page's texts where the service gave no reason of its own.
const char kReasonMediaKey[] = "获取音视频通道失败,请稍后重试";
const char kReasonSocket[] = "连接教室失败,请检查网络后重试";

// The download queue's key of the server configuration.
const char kServConfigKey[] = "1";

// A handler of incoming messages and the text its log line carries.
struct Route
{
    int type;
    const char* label;
    void (DataManager::*handler)(const QJsonObject&);
};

// OnChannelMessage searches this table from the top and stops at the first match, so a second row
// for the same type would never run. A handler gets the whole envelope, so types that share one,
// such as MsgCameraState and MsgMicState, can still be told apart by "type". Types answered before
// the search, such as MsgKeepAlive, have no row here.
const Route kRoutes[] = {
    { MsgUserLogin, ",User Login msg.", &DataManager::OnNewUserLogin },
    { MsgUserLogout, ",User Logout msg.", &DataManager::OnNewUserLogOut },
    { MsgLessonClosing, "", &DataManager::OnLessonClosing },
    { MsgUserState, ",User state change msg.", &DataManager::OnUserStateChangeRes },
    { MsgUserList, ",User list msg.", &DataManager::GetUserList },
    { MsgRelogin, ",User Logout msg.", &DataManager::OnUserRelogin },
    { MsgCameraState, ",User state change msg:", &DataManager::UpdateUserState },
    { MsgMicState, ",User state change msg:", &DataManager::UpdateUserState },
    { MsgCourseWareList, ", courselist message:", &DataManager::GetCourseWare },
    { MsgRemoveUser, ",User permission msg.", &DataManager::UpdateUserPermission },
    { MsgRightChange, ",User permission msg.", &DataManager::UpdateUserPermission },
    { MsgChatRight, ",User permission msg.", &DataManager::UpdateUserPermission },
    { MsgPushToTalk, ",push to talk msg.", &DataManager::onPushToTalkMsgRecv },
    { MsgDeviceInfoAll, ",device info msg.", &DataManager::OnDeviceInfoGetByRoomId },
    { MsgDeviceInfoOne, ",device info msg.", &DataManager::OnDeviceInfoGetByUid },
    { MsgPageTurn, ",page turn msg.", &DataManager::OnRemoteTrunPage },
    { MsgPageDelete, ",page delete msg.", &DataManager::OnRemoteDelPage },
    { MsgMediaList, ",media list msg.", &DataManager::GetMediaList },
    { MsgMediaClose, ",media close msg.", &DataManager::OnMediaClose },
    { MsgVideoSeek, ",media seek msg.", &DataManager::OnRemoteMediaSeek },
    { MsgAudioSeek, ",media seek msg.", &DataManager::OnRemoteMediaSeek },
    { MsgVideoDelete, ",media delete msg.", &DataManager::OnRemoteDelMedia },
    { MsgAudioDelete, ",media delete msg.", &DataManager::OnRemoteDelMedia },
    { MsgMediaSwitch, ",media switch msg.", &DataManager::OnRemoteSwitchMedia },
    { MsgCourseWareProgress, ",course trans progress.", &DataManager::GetCourseTransProgress },
    { MsgMediaProgress, ",media trans progress.", &DataManager::GetMediaTransProgress },
    { MsgMediaProgressToo, ",media trans progress.", &DataManager::GetMediaTransProgress },
    { MsgMediaFailed, ",media trans result.", &DataManager::GetMediaTransResult },
    { MsgMediaFailedToo, ",media trans result.", &DataManager::GetMediaTransResult },
    { MsgChat, ",chat msg.", &DataManager::OnChatMsgRecv },
    { MsgChatImage, ",chat image msg.", &DataManager::OnChatImageSend },
    { MsgChatLike, ",chat like msg.", &DataManager::OnChatLikeSend },
    { MsgChatHistory, ",chat history msg.", &DataManager::OnChatHistoryMsgRecv },
    { MsgChatImageReady, ",chat image ready msg.", &DataManager::OnChatImageTransResultRecv },
    { MsgLikeCount, ",like count msg.", &DataManager::OnResponse4GetLikeCount },
    { MsgLikeSuccess, ",like success msg.", &DataManager::OnMakeLikeSuccess },
    { MsgMarkList, ",mark list msg.", &DataManager::OnUserMarkListResponse },
    { MsgMarkSet, ",mark set msg.", &DataManager::OnUserMakeMarkResponse },
    { MsgMarkDelete, ",mark delete msg.", &DataManager::OnUserDelMarkResponse },
    { MsgLaserPointer, ",laser pointer msg.", &DataManager::GetWhiteboardMsg },
    { MsgShape, ",whiteboard msg.", &DataManager::GetWhiteboardMsg },
    { MsgUndo, ",whiteboard msg.", &DataManager::GetWhiteboardMsg },
    { MsgRedo, ",whiteboard msg.", &DataManager::GetWhiteboardMsg },
    { MsgReset, ",whiteboard msg.", &DataManager::GetWhiteboardMsg },
    { MsgEraser, ",whiteboard eraser msg.", &DataManager::OnRecvWhiteboardEraserMsg },
    { MsgTextMove, ",whiteboard move msg.", &DataManager::OnRecvWhiteboardMoveMsg },
    { MsgWhiteboardHistory, ",whiteboard history msg.", &DataManager::GetWhiteBoardHistoryMsg },
};

// The reasons are compared as whole values, not as a mask: 4 gives "kickedLogout", while 0 or 5
// gives null, and OnSendUserLogoutMsg then leaves the "type" field out.
const char* logoutReasonText(int reason)
{
    switch (reason) {
    case 1:
        return "normalLogout";
    case 2:
        return "roomEndLogout";
    case 4:
        return "kickedLogout";
    case 8:
        return "abnormalLogout";
    default:
        return nullptr;
    }
}

} // namespace

DataManager::DataManager(QThread* thread, ProfileSettings* settings, DownldManager* downloads)
    : m_pThread(thread)
    , m_pSettings(settings)
    , m_pDownloads(downloads)
    , m_courseWareTimer(this) // a child, so it moves to the worker thread with this object
    , m_devInfoWait(this)
    , m_pNetworkTest(new NetworkTest(settings, this, this))
{
    // Queued connections between threads copy their arguments through the meta-type system, so
    // these types are registered before a signal carries one.
    qRegisterMetaType<UserInfoPtr>("UserInfoPtr");
    qRegisterMetaType<CourseWareInfoPtr>("CourseWareInfoPtr");
    qRegisterMetaType<MediaInfoPtr>("MediaInfoPtr");
    qRegisterMetaType<chatImageStruct>("chatImageStruct");
    qRegisterMetaType<ShapeRecord>("ShapeRecord");
    qRegisterMetaType<BoardAction>("BoardAction");
    qRegisterMetaType<TextMove>("TextMove");
    qRegisterMetaType<LaserPoint>("LaserPoint");
    qRegisterMetaType<QVector<BoardHistory>>("QVector<BoardHistory>");
    m_courseWareTimer.setSingleShot(true);
    connect(&m_courseWareTimer, &QTimer::timeout, this,
        [this] { WebSocketRequestById(MsgCourseWareList, true); });
    m_devInfoWait.setSingleShot(true);
    connect(&m_devInfoWait, &QTimer::timeout, this, &DataManager::ForgetDeviceInfoRequest);
    connect(m_pNetworkTest, &NetworkTest::Finished, this, &DataManager::OnNetworkTestFinished);
    connect(m_pNetworkTest, &NetworkTest::LoadingMessage, this,
        [this](const QString& text) { Report<&DataManager::LoadingMessage>(text); });
    if (downloads)
        connect(downloads, &DownldManager::FileFailed, this, &DataManager::OnDownloadFailed);
    ConnectRequests();
}

DataManager::~DataManager()
{
    qDebug() << "\n into DataManager::~DataManager";
    m_reports.Close();
    if (m_pWebSocket) {
        // Closing for good comes first, so that nothing re-opens while the socket is taken down.
        // The socket is then deleted directly, which leaves no work for the event loop that is
        // told to quit below.
        m_pWebSocket->DisConnect();
        delete m_pWebSocket;
    }
    delete m_pKeepAliveTimer;
    ReleaseResource();
    // Deleted as its own thread's deferred deletion: ending the event loop
    // here is what lets the Profile's wait for this thread finish.
    m_pThread->quit();
}

// The connections without an explicit type are automatic: a request emitted on another thread is
// queued to this object's thread, while one emitted on this thread has run its slot by the time
// emit returns. Code that emits a request here can therefore rely on its effects in the next line.
void DataManager::ConnectRequests()
{
    connect(this, &DataManager::EnterRoom, this, &DataManager::OnEnterRoom);
    connect(this, &DataManager::RoomEntry, this, &DataManager::OnRoomEntry);
    connect(this, &DataManager::CleanUp, this, &DataManager::OnCleanUp);
    connect(this, &DataManager::DestroyWebSocket, this, &DataManager::OnDestroyWebSocket);
    connect(this, &DataManager::SocketDfCalRequest, this, &DataManager::OnSocketDfCalReq);
    connect(this, &DataManager::SendUserLogoutMsg, this, &DataManager::OnSendUserLogoutMsg);
    connect(
        this, &DataManager::LocalCameraStatusNofity, this, &DataManager::OnLocalCameraStatusNofity);
    connect(
        this, &DataManager::LocalMicropStatusNofity, this, &DataManager::OnLocalMicropStatusNofity);
    connect(this, &DataManager::DownloadAllAvatar, this, &DataManager::OnDownloadAllAvatar);
    connect(this, &DataManager::DownloadAllCourseWare, this, &DataManager::OnDownloadAllCourseWare);
    connect(this, &DataManager::SendLoginReq, this, &DataManager::OnSendLoginReq);
    connect(this, &DataManager::CreateWebSocket, this, &DataManager::OnCreateWebSocket);
    connect(this, &DataManager::GetUsrInfo, this, &DataManager::OnGetUsrInfo);
    connect(this, &DataManager::SendDfRequest, m_pNetworkTest, &NetworkTest::OnSendDfRequest);
    // Direct on whichever thread emits it: OnChannelRejoin reads m_bJoinRenewed right after the
    // emit, so RenewJoin must have finished by then.
    connect(this, &DataManager::UserJoinReq, this, &DataManager::RenewJoin, Qt::DirectConnection);
    connect(this, &DataManager::SendUserLoginMsg, this,
        [this] { WebSocketRequestById(MsgUserLogin, false); });
    connect(this, &DataManager::Request4GetUserList, this, [this] {
        m_dwLikeCount = 0;
        WebSocketRequestById(MsgUserList, true);
    });
    connect(this, &DataManager::Request4GetCourseWare, this, &DataManager::RequestCourseWare);
    connect(this, &DataManager::Request4GetMediaList, this,
        [this] { WebSocketRequestById(MsgMediaList, true); });
    connect(this, &DataManager::Request4GetLikeCount, this,
        [this] { WebSocketRequestById(MsgLikeCount, true); });
    connect(this, &DataManager::Request4GetChatHistoryMsg, this,
        [this] { WebSocketRequestById(MsgChatHistory, false); });
    connect(this, &DataManager::Request4GetWhiteBdHistory, this,
        [this] { WebSocketRequestById(MsgWhiteboardHistory, true); });
    connect(this, &DataManager::UserMarkListRequest, this, &DataManager::OnUserMarkListRequest);
    connect(this, &DataManager::DeviceInfoRequestByRoomId, this, [this] {
        // One request at a time: the rows ask on every hover until it is
        // answered, or until the answer is given up for lost.
        if (m_bDevInfoRequested.exchange(true))
            return;
        // When this wait runs out, ForgetDeviceInfoRequest clears the flag again. Without it one
        // lost answer would block further requests until the channel dropped or the lesson was
        // cleaned up.
        m_devInfoWait.start(Timings::Instance().deviceInfoReplyMs);
        WebSocketRequestById(MsgDeviceInfoAll, true);
    });
    connect(this, &DataManager::DeviceInfoRequestByUid, this,
        [this](const QString& userId) { WebSocketRequestById(MsgDeviceInfoOne, true, userId); });
    // WebSocketRequestById carries one string and one number, so the first of the two figures
    // travels as text and RequestFields turns it back with toInt: rx 3 and tx 2 become "agoraRx":
    // 3 and "agoraTx": 2.
    connect(this, &DataManager::AgeroQosReport, this, [this](int rx, int tx) {
        WebSocketRequestById(MsgQosReport, true, QString::number(rx), tx);
    });
    connect(this, &DataManager::SendChatMsg, this, &DataManager::OnSendChatMsg);
    connect(this, &DataManager::LocalUsrPermChange, this, &DataManager::OnLocalUsrPermChange);
    connect(this, &DataManager::OpenVideo, this, &DataManager::OnOpenVideo);
    connect(this, &DataManager::LocalTrunPage, this, &DataManager::OnLocalTrunPage);
    connect(this, &DataManager::LocalDelPage, this, &DataManager::OnLocalDelPage);
    connect(this, &DataManager::AddWhiteBoard, this, &DataManager::OnAddWhiteBoard);
    connect(this, &DataManager::LocalMediaSeek, this, &DataManager::OnLocalMediaSeek);
    connect(this, &DataManager::LocalDelMedia, this, &DataManager::OnLocalDelMedia);
    connect(this, &DataManager::LocalSwitchMedia, this, &DataManager::OnLocalSwitchMedia);
    connect(this, &DataManager::Request4CloseMedia, this, &DataManager::OnRequestCloseMedia);
    connect(this, &DataManager::UserMakeLike, this, &DataManager::OnUserMakeLike);
    connect(this, &DataManager::UserMakeMark, this, &DataManager::OnUserMakeMarkRequest);
    connect(this, &DataManager::UserEditMark, this, &DataManager::OnUserEditMarkRequest);
    connect(this, &DataManager::UserDelMark, this, &DataManager::OnUserDelMarkRequest);
    connect(this, &DataManager::LocalNewShape, this, &DataManager::OnLocalNewShape);
    connect(this, &DataManager::LocalRedoUndoAction, this, &DataManager::OnLocalRedoUndoAction);
    connect(this, &DataManager::LocalShapeMove, this, &DataManager::OnLocalShapeMove);
    connect(this, &DataManager::LocalShapeEraser, this,
        [this](const QString& shapeId) { WebSocketRequestById(MsgEraser, false, shapeId); });
    // The same packing as for the QoS report: the point (120, 45) goes as "120" and 45, and
    // arrives as "cursorX": 120 and "cursorY": 45.
    connect(this, &DataManager::NotifyLaserPointPos, this, [this](const QPoint& pos) {
        WebSocketRequestById(MsgLaserPointer, false, QString::number(pos.x()), pos.y());
    });
    connect(this, &DataManager::UserStateChangeReq, this,
        [this](int status) { WebSocketRequestById(MsgUserState, true, QString(), status); });
    // The lobby.
    connect(this, &DataManager::ParallelShoolInfoRequest, this,
        &DataManager::OnParallelShoolInfoRequest);
    connect(this, &DataManager::TeaHisSessionReq, this,
        [this](const QString& teacherId, const QString& schoolId, int page) {
            // The job captures its arguments by value, so it does not depend on the signal's
            // references still being valid when it runs.
            SubmitLobbyJob(LobbyRequestQueue::HistoryPage,
                [=] { GetHistorySessionByTeaId(teacherId, schoolId, page); });
        });
    connect(this, &DataManager::StuHisSessionReq, this,
        [this](const QString& studentId, const QString& schoolId, int page) {
            SubmitLobbyJob(LobbyRequestQueue::HistoryPage,
                [=] { GetHistorySessionByStuId(studentId, schoolId, page); });
        });
    ConnectSchools(); // lesson pictures and school switch (DataManagerSchools.cpp)
}

// The value is stored before it is reported, so a listener that reads it back finds the new
// status. SetPermission keeps the same order.
void DataManager::SetActionStatus(int status)
{
    m_dwActionStatus = status;
    Report<&DataManager::ActionStatusChanged>(status);
}

void DataManager::SetPermission(int permission)
{
    m_dwPermission = permission;
    Report<&DataManager::PermissionChanged>(permission);
}

// ---- Server configuration, version, feedback ---------------------------

QString DataManager::DataFolder() const
{
    return AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass/");
}

void DataManager::DownloadServConfig()
{
    DownloadElem elem;
    elem.url = m_pSettings->m_strServConfigUrl;
    elem.relatePath = DataFolder();
    // RefetchServConfig names the download by type and key alone, so both must stay the same in
    // the two methods.
    elem.key = QString::fromLatin1(kServConfigKey);
    elem.type = DownloadTypeServerConfig;
    emit m_pDownloads->download(elem);
}

void DataManager::RefetchServConfig()
{
    emit m_pDownloads->refreshDownload(
        DownloadTypeServerConfig, QString::fromLatin1(kServConfigKey));
}

void DataManager::OnDownloadServConfigSuccess()
{
    const QString file = DataFolder() + ServerConfig::FileName();
    const auto settings = OpenIniFile(file);
    // The test comes before the copy: a download that is not valid leaves both the settings in use
    // and the last good backup as they were, and ServConfigAccepted is not reported.
    if (!ServerConfig::IsValid(*settings)) {
        qDebug() << "OnDownloadServConfigSuccess file is empty ?, and strRegUrl:"
                 << Redacted(IniText(*settings, QStringLiteral("reg.server.join.url")));
        return;
    }
    copyFileToPath(file, DataFolder() + ServerConfig::BackupFileName(), true);
    ServConfigRead(settings.get());
    Report<&DataManager::ServConfigAccepted>();
}

void DataManager::ServConfigRead(QSettings* settings)
{
    if (settings)
        ServerConfig::Read(*settings, *m_pSettings);
}

// Unlike a fresh download, a backup taken into use is not announced with ServConfigAccepted. When
// the backup is not valid either, the settings keep the values they have.
void DataManager::ReadServConfigBackup()
{
    const auto settings = OpenIniFile(DataFolder() + ServerConfig::BackupFileName());
    if (ServerConfig::IsValid(*settings))
        ServConfigRead(settings.get());
    else
        qDebug() << "read service config backup file, still is empty?";
}

bool DataManager::copyFileToPath(const QString& source, const QString& target, bool overwrite)
{
    if (QFile::exists(target)) {
        if (!overwrite)
            return false;
        // QFile::copy refuses to write over an existing file, so the old target has to go first.
        // If it cannot be removed, the copy fails and the caller gets false.
        QFile::remove(target);
    }
    return QFile::copy(source, target);
}

// A folder that does not exist counts as deleted, so the result is true both after a removal and
// when there was nothing to remove.
bool DataManager::DelDir(const QString& path)
{
    qDebug() << "\ninto DataManager::DelDir, and path:" << path;
    if (!QFileInfo::exists(path))
        return true;
    return removeDirPath(path);
}

int DataManager::VersionCheck()
{
    HttpClient client;
    const QUrl url(m_pSettings->m_strVersionConfigUrl.get());
    client.downloadFile(url.toString(), DataFolder(), false);
    // When the client names no saved file, the description under the fixed name in the data folder
    // is evaluated instead, whatever put it there.
    const QString description = client.TargetPath().isEmpty()
        ? DataFolder() + QStringLiteral("narvi-mac.properties")
        : client.TargetPath();
    return VersionCheck::Evaluate(description, *m_pSettings);
}

int DataManager::DownloadOwnAvatar()
{
    const QString url = m_strAvatarUrl;
    const QString folder = m_pSettings->m_strCachePath.get() + QStringLiteral("avatar/");
    // The name the download client saves it under, so that it is found
    // again whatever the address's query or encoding.
    const QString path = folder + FileNameFromUrl(QUrl(url));
    // A picture already on disk is reported at once and not fetched again. Both ways return 0, so
    // the caller learns the outcome from the reports and not from the result.
    if (QFileInfo::exists(path)) {
        Report<&DataManager::FileReady>(DownloadTypeOwnAvatar, path);
        return 0;
    }
    DownloadElem elem;
    elem.url = url;
    elem.relatePath = folder;
    elem.key = path;
    elem.type = DownloadTypeOwnAvatar;
    emit m_pDownloads->download(elem);
    return 0;
}

// Decides by role and time, in seconds. A teacher is asked once the lesson is over, without a
// question to the service. With a lesson from 10000 to 13600, an auditor or listener qualifies
// from 11201 to 13599 (at 11200 exactly 1200 seconds have passed, which is not enough), and a
// student from 13601 on. Other roles in the range never qualify.
bool DataManager::CheckIfNeedUserFeedback()
{
    const int role = m_dwUserRole;
    if (role < RoleTeacher || role > 8)
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 start = m_startTm;
    const qint64 end = m_endTm;
    if (role == RoleTeacher)
        return end < now;
    bool timeMatches = false;
    if (role == RoleAuditor || role == RoleListener)
        timeMatches = start < now && now < end && now - start > 1200;
    else if (role == RoleStudent)
        timeMatches = end < now;
    qDebug() << "into CheckIfNeedUserFeedback,secondsLocal:" << now << ",startTime:" << start
             << ",endTime:" << end << "isTimeConditionMatch:" << timeMatches;
    // The service is asked only when the time matches, since && skips the web request otherwise.
    return timeMatches && CheckCourseCommentExitOrNotByUid();
}

// True means that the service has no feedback from this user for this lesson yet. A missing reply,
// a network error, broken JSON or a reply without a "message" object gives false, so a failed
// check never leads to the user being asked.
bool DataManager::CheckCourseCommentExitOrNotByUid()
{
    QString url = m_pSettings->m_strCommentCheckUrl;
    url.replace(QLatin1String("{userId}"), QString::number(m_dwUserId))
        .replace(QLatin1String("{schoolId}"), m_strSchoolId.get())
        .replace(QLatin1String("{sessionId}"), m_strLessonId.get());
    qDebug() << "into CheckCourseCommentExitOrNotByUid, and url:" << RedactedUrl(url);
    HttpClient client(1, Timings::Instance().feedbackCheckTimeoutMs);
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(QUrl(url), HttpClient::KindGet, nullptr);
    QNetworkReply* reply = client.Reply();
    if (!reply)
        return false;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "[DataManager]CheckCourseCommentExitOrNotByUid error:" << ReplyErrorText(reply);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qDebug() << "CheckCourseCommentExitOrNotByUid error:" << parseError.errorString();
        return false;
    }
    const QJsonValue message = document.object().value(QStringLiteral("message"));
    if (!message.isObject())
        return false;
    // Only the key -1 stands for "none yet". A key that is missing or not a number becomes 0 and
    // so counts as feedback already given.
    const int key = message.toObject().value(QStringLiteral("key")).toInt(0);
    qDebug() << "into CheckCourseCommentExitOrNotByUid,key :" << key
             << ",value:" << message.toObject().value(QStringLiteral("value")).toString();
    const bool noFeedbackYet = key == -1;
    qDebug() << "exit DataManager::CheckCourseCommentExitOrNotByUid _ret:" << noFeedbackYet;
    return noFeedbackYet;
}

// ---- Lesson life cycle -------------------------------------------------

void DataManager::OnCleanUp()
{
    qDebug() << "\n into  DataManager::OnCleanUp";
    // A step still waiting for a web reply holds the old number: one that began under 4 finds 5
    // when it resumes, and EntryStillCurrent tells it to stop.
    ++m_dwEntry;
    // With no list received, OnChannelOpenFailed treats a failed opening as a failed entry and
    // reports it to the loading page instead of showing a notice.
    m_dwListsReceived = 0;
    m_dwCatchUp = 0;
    m_bOwnLikeAccepted = false;
    ForgetDeviceInfoRequest();
    OnChatDisconnected();
    m_setAvatarsHandedOver.clear();
    m_setSpeakersBeforeList.clear();
    m_mapSpeechTold.clear();
    delete m_pKeepAliveTimer;
    m_courseWareTimer.stop();
    OnDestroyWebSocket();
    m_pSettings->m_bRecording = false;
    // Takes back what OnSendUserLogoutMsg set for the lesson left. The socket's own logged-out
    // flag needs no reset, because the next lesson gets a new socket that starts with it off.
    m_dwLogoutStatus = 0;
    ReleaseResource();
    qDebug() << "exit  DataManager::OnCleanUp \n";
}

void DataManager::OnDestroyWebSocket()
{
    if (!m_pWebSocket)
        return;
    // Closed before its deletion is put off, so that the socket cannot re-open in the time it
    // still exists.
    m_pWebSocket->DisConnect();
    // A lost channel renews the join inside its own signal, waiting for the
    // service: it goes once that wait is over.
    BlockingWaits::DeleteLater(m_pWebSocket);
    // Cleared at once, although the object may live a little longer: from here Send returns 0,
    // OnKeepAliveResponse sends nothing, and UserJoin gives no new address to the old socket.
    m_pWebSocket = nullptr;
}

// Callers copy m_dwEntry before a web request and compare it afterwards; on false they return at
// once, without failing the entry, because the loading page may already belong to another lesson.
bool DataManager::EntryStillCurrent(quint64 entry) const
{
    // A web request waits in a local event loop; a clean-up handled meanwhile
    // ends the lesson this entry was for.
    if (entry == m_dwEntry)
        return true;
    qDebug() << "DataManager, the lesson was left while entering it; entry stops";
    return false;
}

QString DataManager::CachePath() const
{
    return m_pSettings->m_strCachePath;
}

// ---- Room entry --------------------------------------------------------

void DataManager::OnRoomEntry(const QString& sessionId)
{
    // The first lesson with this id is taken. When the list holds none, the loop simply ends: no
    // field changes and no progress is reported.
    for (const SchoolInfoPtr& lesson : SchoolInfoList()) {
        if (lesson->sessionId != sessionId)
            continue;
        qDebug() << "sessionId in OnRoomEntry:" << sessionId;
        m_startTm = lesson->startTm;
        m_endTm = lesson->endTm;
        m_strRoomId = lesson->roomNo;
        m_strLessonId = lesson->sessionId;
        m_strLessonName = lesson->sessionName;
        m_strTeacherId = lesson->teacherId;
        m_strRoomPwd = lesson->roomPwd;
        m_dwUserRole = RoleStudent;
        // Entering the same room again returns 0 and keeps its waiting lines, which can still go
        // out there. Only the lines of a different room are dropped and counted.
        if (const int dropped = m_chatOutbox.KeepOnlyRoom(lesson->roomNo))
            qWarning() << "DataManager: chat lines of the lesson left never reached it:" << dropped;
        // Reported last, when the room, password, teacher and times all belong to the chosen
        // lesson, so that whoever reacts to it does not read a mixture of two lessons.
        Report<&DataManager::LoginProgress>(LoginPhaseEnterFromLobby);
        return;
    }
}

// Built anew on each call, so a renewal uses the room and user id that the last join reply stored
// rather than the values the lesson was entered with.
QUrl DataManager::CurrentJoinUrl() const
{
    return RoomService::JoinUrl(m_pSettings->m_strRegServerUrl, m_dwUserId, m_strUsrNickName,
        m_strRoomPwd, m_strRoomId, m_strAvatarUrl);
}

// Usable only after a successful UserJoin, which stores the user name, user id, room id and token
// of the reply. An address built earlier would carry the values of the join before.
QUrl DataManager::CurrentSocketUrl() const
{
    return RoomService::ClassroomSocketUrl(
        m_pSettings->m_strAppServerUrl, m_strUserName, m_dwUserId, m_strRoomId, m_strToken);
}

// Runs twice for the first lesson: the first pass only cleans up and starts the network test,
// whose end emits EnterRoom again, and the second pass goes on to the join. From the join on, a
// failure ends in FailEntry with a text for the user. The method ends with the socket opening;
// OnSendLoginReq carries on when it connects.
void DataManager::OnEnterRoom()
{
    qDebug() << "into DataManager::Start";
    Report<&DataManager::HidePopUpWidget>();
    OnCleanUp();
    emit m_pDownloads->CleanUp();
    if (m_dwNetworkTested == 0) {
        Report<&DataManager::LoadingMessage>(QStringLiteral("提示:网络测试中"));
        qDebug() << "DataManager::Start network testing.";
        OnSocketDfCalReq();
        return;
    }
    qDebug() << "DataManager::Start network tested in last time.";
    // Must be copied after OnCleanUp, which raises the number. Copied before it, the value would
    // be out of date at the first test and no entry could get past it.
    const quint64 entry = m_dwEntry;
    // The media key of an earlier lesson must never be taken for this one.
    m_strAppId = QString();
    m_strChannelKey = QString();
    // The join address carries the nick name, so it is fetched before UserJoin. The entry goes on
    // even if the name is still empty afterwards.
    if (m_strUsrNickName.get().isEmpty()) {
        OnGetUsrInfo();
        qDebug() << "into DataManager::Start, UsrNickName is empty and retry value:"
                 << m_strUsrNickName.get();
        if (!EntryStillCurrent(entry))
            return;
    }
    QString reason;
    const int joined = UserJoin(CurrentJoinUrl(), reason);
    if (!EntryStillCurrent(entry))
        return;
    Report<&DataManager::LoadingValue>(10);
    if (joined != RoomService::Success) {
        qWarning() << "[ERROR] UserJoin error, and exit.";
        FailEntry(RoomService::JoinFailureReason(joined, reason));
        return;
    }
    qDebug() << "UserJoin success.";
    GetAlgoraTokenByRoomId(
        RoomService::MediaKeyUrl(m_pSettings->m_strAgoraDynamicKeyURL, m_strRoomId, m_dwUserId));
    if (!EntryStillCurrent(entry))
        return;
    // GetAlgoraTokenByRoomId returns 0 whether or not it got a key, so success is read from the
    // two fields, which were emptied above for this purpose. Either one missing ends the entry.
    if (m_strChannelKey.get().isEmpty() || m_strAppId.get().isEmpty()) {
        FailEntry(QString::fromUtf8(kReasonMediaKey));
        return;
    }
    Report<&DataManager::LoadingValue>(20);
    OnCreateWebSocket(CurrentSocketUrl().toString());
    // Has to be false when the socket connects: OnSendLoginReq then takes the way of a first
    // entry, with its loading progress and teacher information, and not that of a renewed channel.
    m_bReconnect = false;
    qDebug() << "CreateWebSocket success, _wsUrl:" << RedactedUrl(CurrentSocketUrl());
    // Has no parent, so it is deleted by hand in OnCleanUp and in the destructor. Its period is in
    // milliseconds, while CheckKeepAlive compares the same setting in seconds.
    m_pKeepAliveTimer = new QTimer;
    connect(m_pKeepAliveTimer, &QTimer::timeout, this, &DataManager::CheckKeepAlive);
    m_pKeepAliveTimer->start(m_pSettings->m_dwKeepAliveTimeout);
}

void DataManager::FailEntry(const QString& reason)
{
    Report<&DataManager::LoadingFailed>(reason);
}

QString DataManager::GetUserISPInfo()
{
    return IspLookup::LookUp(*m_pSettings);
}

// Returns RoomService::Success or the failure code. `reason` is filled only when the service
// itself refused the join; after a network failure it stays as the caller passed it. On success
// only the fields present in the reply replace those held, and a room type of 0 counts as absent.
int DataManager::UserJoin(const QUrl& url, QString& reason)
{
    qDebug() << "into DataManager::UserJoin, url:" << RedactedUrl(url);
    HttpClient client;
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(url, HttpClient::KindGet, nullptr);
    QNetworkReply* reply = client.Reply();
    if (!reply || reply->error() != QNetworkReply::NoError) {
        qWarning() << "DataManager::UserJoin error:" << ReplyErrorText(reply);
        return RoomService::NetworkFailure;
    }
    const RoomService::JoinReply join = RoomService::ParseJoinReply(reply->readAll());
    if (join.result != RoomService::Success) {
        reason = join.reason;
        return join.result;
    }
    if (join.hasFullName)
        m_strUserName = PeerText::Name(join.fullName);
    if (join.roomType != 0)
        m_pSettings->m_dwRoomType = join.roomType;
    if (join.hasUserId)
        m_dwUserId = join.userId;
    if (join.hasRoomId)
        m_strRoomId = join.roomId;
    if (join.hasToken)
        m_strToken = join.token;
    qDebug() << "DataManager::UserJoin, fullName:" << m_strUserName.get()
             << "userId:" << m_dwUserId.load() << "roomId:" << m_strRoomId.get();
    // A channel being renewed re-opens with the address it holds, so it needs the new token before
    // RejoinNeeded returns. On a first entry there is no socket yet, and OnEnterRoom passes the
    // address when it makes one.
    if (m_pWebSocket)
        m_pWebSocket->SetUrl(CurrentSocketUrl());
    qDebug() << "exit DataManager::UserJoin";
    return RoomService::Success;
}

// The result is 0 in either case and says nothing. Without an answer both fields keep what they
// held; an incomplete answer is stored as it came, and OnEnterRoom finds the empty part.
int DataManager::GetAlgoraTokenByRoomId(const QUrl& url)
{
    qDebug() << "into DataManager::GetAlgoraTokenByRoomId, and url:" << RedactedUrl(url);
    const std::optional<RoomService::MediaKey> key = FetchMediaKey(url);
    if (!key)
        return 0;
    m_strChannelKey = key->channelKey;
    m_strAppId = key->appId;
    qDebug() << "exit DataManager::GetAlgoraTokenByRoomId, complete:" << key->complete();
    return 0;
}

// None when the service did not answer.
std::optional<RoomService::MediaKey> DataManager::FetchMediaKey(const QUrl& url)
{
    HttpClient client;
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(url, HttpClient::KindGet, nullptr);
    QNetworkReply* reply = client.Reply();
    if (!reply || reply->error() != QNetworkReply::NoError) {
        qWarning() << "[DataManager]GetAlgoraTokenByRoomId error:" << ReplyErrorText(reply);
        return std::nullopt;
    }
    return RoomService::ParseMediaKeyReply(reply->readAll());
}

// With the renewed join the media key is fetched again: a media channel
// lost meanwhile joins again with it at once, and a key that a restarted
// service no longer signs is replaced. Without a complete answer the key
// held stays.
void DataManager::RenewMediaKey()
{
    const quint64 entry = m_dwEntry;
    const std::optional<RoomService::MediaKey> key = FetchMediaKey(
        RoomService::MediaKeyUrl(m_pSettings->m_strAgoraDynamicKeyURL, m_strRoomId, m_dwUserId));
    // The entry is compared first because the wait may have outlasted the lesson, and the key of
    // the old room must not replace the one of the new lesson.
    if (!EntryStillCurrent(entry) || !key || !key->complete()) {
        qDebug() << "DataManager::RenewMediaKey, the media key stays as it was";
        return;
    }
    // Only the channel key is replaced; the app id stays the one from the entry.
    m_strChannelKey = key->channelKey;
    Report<&DataManager::MediaKeyRenewed>(key->channelKey);
}

int DataManager::OnCreateWebSocket(const QString& url)
{
    if (m_pWebSocket) {
        // The old socket's signals are cut off before it is closed, so that nothing it still emits
        // is taken for the state of the new channel.
        m_pWebSocket->disconnect(this);
        m_pWebSocket->DisConnect();
        BlockingWaits::DeleteLater(m_pWebSocket);
    }
    // The socket begins to open as it is made, so the connections follow directly, before control
    // returns to the event loop that delivers its outcome.
    m_pWebSocket = new WebSockClient(QUrl(url));
    connect(m_pWebSocket, &WebSockClient::MessageReceived, this, &DataManager::OnChannelMessage);
    connect(m_pWebSocket, &WebSockClient::Connected, this, &DataManager::OnChannelConnected);
    connect(m_pWebSocket, &WebSockClient::ConnectionLost, this, &DataManager::OnChannelLost);
    // Direct: the channel reads the outcome when the signal returns.
    connect(m_pWebSocket, &WebSockClient::RejoinNeeded, this, &DataManager::OnChannelRejoin,
        Qt::DirectConnection);
    connect(m_pWebSocket, &WebSockClient::OpenFailed, this, &DataManager::OnChannelOpenFailed);
    connect(m_pWebSocket, &WebSockClient::ShowNotice, this,
        [this](int code) { Report<&DataManager::ShowNotice>(code); });
    return 0;
}

// ---- The classroom channel ----------------------------------------------

void DataManager::OnChannelConnected()
{
    Report<&DataManager::LoadingMessage>(QStringLiteral("提示:socket connected"));
    // Reached for the first connection and for each renewed one. OnSendLoginReq tells them apart
    // by m_bReconnect, which OnChannelLost sets.
    emit SendLoginReq();
    qDebug() << "in WebSockClient::onConnected, has send user join msg";
}

// A request or its answer may have gone down with the channel.
void DataManager::OnChannelLost()
{
    m_bReconnect = true;
    ForgetDeviceInfoRequest();
    OnChatDisconnected();
}

// Called when the wait runs out, when the channel is lost and at clean-up. The timer is stopped
// together with the flag; left running, it could clear the flag of a later request too early.
void DataManager::ForgetDeviceInfoRequest()
{
    m_devInfoWait.stop();
    m_bDevInfoRequested = false;
}

// Runs on the channel's thread, which waits for it: the join is renewed
// (through UserJoinReq, so whoever listens for renewals hears this one too)
// before the channel re-opens, and a failed one is tried again later.
void DataManager::OnChannelRejoin(bool* joined)
{
    // Cleared before the emit, so the result of an earlier renewal cannot pass for this one.
    // RenewJoin sets it during the emit, and the value handed back decides whether the channel
    // re-opens or waits for its next try.
    m_bJoinRenewed = false;
    emit UserJoinReq();
    *joined = m_bJoinRenewed;
}

// When the join succeeds, UserJoin has also given the socket its new address. The reason for a
// refusal is not reported, because the channel tries again by itself and tells the user if it
// gives up.
void DataManager::RenewJoin()
{
    QString reason;
    m_bJoinRenewed = UserJoin(CurrentJoinUrl(), reason) == RoomService::Success;
    qDebug() << "after websocket reconnect, make register user join, joined:"
             << m_bJoinRenewed.load();
}

void DataManager::OnChannelOpenFailed()
{
    // Before both lists are in the user still looks at the loading page:
    // say why it stopped instead of leaving it there.
    if (m_dwListsReceived != DataPrepReady)
        FailEntry(QString::fromUtf8(kReasonSocket));
    else
        Report<&DataManager::ShowNotice>(NoticeConnectionBroken);
}

// Takes a message in three steps: the keep-alive and the network probe are answered first,
// messages that only say something changed are turned into a request for the new list, and the
// rest goes to the handler found in kRoutes. A type known to none of these is logged and dropped.
void DataManager::OnChannelMessage(int type, const QJsonObject& message)
{
    if (type == MsgKeepAlive) {
        OnKeepAliveResponse();
        return;
    }
    if (type == MsgNetworkProbe) {
        m_pNetworkTest->OnSocketDfCalRes(message);
        return;
    }
    if (type == MsgCourseWareChanged || type == MsgWhiteboardAdded) {
        qCDebug(lcChannel) << "======Websocket type : " << type << ",course operation msg";
        // Only a changed course list is debounced. A 259 starts or restarts the delay; a 260, a
        // whiteboard added, asks at once and cancels a delayed request, since its answer brings
        // the whole list anyway.
        RequestCourseWare(type == MsgCourseWareChanged);
        return;
    }
    if (type == MsgMediaChanged || type == MsgMediaChangedToo) {
        qCDebug(lcChannel) << "======Websocket type : " << type << ",media has update msg.";
        emit Request4GetMediaList();
        return;
    }
    for (const Route& route : kRoutes) {
        if (route.type == type) {
            qCDebug(lcChannel) << "======Websocket type : " << type << route.label;
            (this->*route.handler)(message);
            return;
        }
    }
    qCDebug(lcChannel) << "======Websocket type : " << type << ",  message:" << message;
}

void DataManager::OnSendLoginReq()
{
    qDebug() << "\n into DataManager::OnSendLoginReq";
    // The login goes out first on both ways. After a loss the loading progress and the teacher
    // information are left out, because the user may already be in the classroom.
    if (m_bReconnect) {
        m_bReconnect = false;
        WebSocketRequestById(MsgUserLogin, false);
        OnChatConnected();
        CatchUp();
        // Comes last because it waits for a web reply; the login and the list requests are already
        // on their way by then.
        RenewMediaKey();
        return;
    }
    const quint64 entry = m_dwEntry;
    WebSocketRequestById(MsgUserLogin, false);
    OnChatConnected();
    Report<&DataManager::LoadingValue>(30);
    emit Request4GetUserList();
    WebSocketRequestById(MsgCourseWareList, true);
    emit Request4GetMediaList();
    emit Request4GetLikeCount();
    Report<&DataManager::LoadingValue>(50);
    // The requests above are sent before this wait begins, so the answers from the channel can
    // arrive and be handled while the teacher information is still being fetched.
    GetTeacherInfo(
        RoomService::TeacherInfoUrl(m_pSettings->m_strLessonTeacherInfoUrl, m_strTeacherId));
    if (EntryStillCurrent(entry))
        qDebug() << "exit DataManager::OnSendLoginReq \n";
}

// While the channel was down the room went on (or a restarted service lost
// what it had): the lists come again, as for a fresh joiner, and each reply
// replaces what is held. The like count is left alone: the list request of
// the entry would reset it, and likes are not taken back.
void DataManager::CatchUp()
{
    // Assigned, not added: bits left from a catch-up that was itself cut off by another loss are
    // dropped. The user list and the pages are always awaited, even when the first entry had not
    // got them yet.
    m_dwCatchUp = CatchUpUsers | CatchUpPages;
    m_dwActionBeforeCatchUp = m_dwActionStatus;
    WebSocketRequestById(MsgUserList, true);
    RequestCourseWare(false);
    emit Request4GetMediaList();
    if (m_dwListsReceived != DataPrepReady)
        return; // the classroom's readiness asks for the rest
    // The bits are set before the requests go out, so each reply finds its own bit waiting. Marks
    // are awaited only for the roles that keep them.
    m_dwCatchUp |= CatchUpBoards | CatchUpChat | (KeepsMarks() ? CatchUpMarks : 0);
    emit Request4GetChatHistoryMsg();
    emit Request4GetWhiteBdHistory();
    emit UserMarkListRequest();
}

// Tells whether a reply belongs to a catch-up, and answers true only once for each request: with
// users and pages pending, the first call for users gives true and leaves pages, and a second call
// for users gives false.
bool DataManager::TakeCatchUp(int list)
{
    const bool pending = m_dwCatchUp & list;
    m_dwCatchUp &= ~list;
    return pending;
}

bool DataManager::KeepsMarks() const
{
    return m_dwUserRole > RoleTeacher;
}

// Returns 0 when the service could not be reached, otherwise the result of the reply. Its failure
// does not stop the entry: the lesson goes on without the teacher's name and picture.
int DataManager::GetTeacherInfo(const QUrl& url)
{
    qDebug() << "into DataManager::GetTeacherInfo, url:" << RedactedUrl(url);
    const quint64 entry = m_dwEntry;
    HttpClient client;
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(url, HttpClient::KindGet, nullptr);
    QNetworkReply* reply = client.Reply();
    if (!reply || reply->error() != QNetworkReply::NoError) {
        qWarning() << "[DataManager]GetTeacherInfo failed! error:" << ReplyErrorText(reply);
        return 0;
    }
    const RoomService::TeacherInfo info = RoomService::ParseTeacherInfoReply(reply->readAll());
    // When the lesson was left during the wait, the result is still returned but nothing is
    // stored, as the name and the picture would belong to the former teacher.
    if (info.result != RoomService::Success || !EntryStillCurrent(entry))
        return info.result;
    if (info.hasName)
        m_strTeacherName = PeerText::Name(info.teacherName);
    // The count shown is the lesson's: the room's like count and the likes
    // made since. The teacher's count of all lessons would otherwise be
    // added after the participant-list request zeroed the lesson's.
    qDebug() << "DataManager::GetTeacherInfo, likeCount:" << info.likeCount;
    if (!info.avatarUrl.isEmpty()) {
        DownloadElem elem;
        elem.url = info.avatarUrl;
        elem.relatePath
            = CachePath() + m_strTeacherAvatarPrefix + SafePathComponent(m_strTeacherId);
        elem.key = m_strTeacherId;
        elem.type = DownloadTypeTeacherAvatar;
        // Set before the picture has arrived, so the path may name a file that is still to come.
        // It must be made of the same folder and file name as the download uses, or the test below
        // would never find the picture.
        m_strTeacherAvatar = QDir(elem.relatePath).filePath(FileNameFromUrl(QUrl(elem.url)));
        DownldManager* downloads = m_pDownloads;
        if (QFileInfo::exists(m_strTeacherAvatar))
            emit downloads->AddToFinishQueue(elem);
        else
            emit downloads->download(elem);
    }
    qDebug() << "exit DataManager::GetTeacherInfo";
    return RoomService::Success;
}

// ---- Keep-alive ----------------------------------------------------------

void DataManager::OnKeepAliveResponse()
{
    // The time is noted on every call, also when CheckKeepAlive calls this without a request from
    // the service, and even when there is no socket to send on.
    m_dwLastKeepAliveTime = QDateTime::currentSecsSinceEpoch();
    if (m_pWebSocket)
        m_pWebSocket->onTextMessageSend(
            ClassroomMessage::ComposeKeepAlive(m_dwUserId, ClassroomMessage::NowTimestamp()));
}

void DataManager::CheckKeepAlive()
{
    // The timer keeps running for the whole lesson: a channel that went
    // silent is noticed even when the lists came late.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The setting is in milliseconds and the clock in seconds. A setting of 30000 gives 30: with
    // the last sign at 100, nothing happens at 130, since 30 is not above 30, but 131 counts as
    // silence.
    const qint64 threshold = m_pSettings->m_dwKeepAliveTimeout / 1000;
    if (now - m_dwLastKeepAliveTime > threshold) {
        qDebug() << "App recv keepalive timeout, and secondsLocal:" << now
                 << ",m_dwLastKeepAliveTime" << m_dwLastKeepAliveTime.load();
        // Sends a reply nobody asked for. On a dead connection the send fails, and the socket then
        // re-opens itself. The call also notes the time, so the silence is measured anew from
        // here.
        OnKeepAliveResponse();
    }
}

// ---- Network test --------------------------------------------------------

void DataManager::OnSocketDfCalReq()
{
    m_pNetworkTest->OnSocketDfCalReq();
}

void DataManager::OnNetworkTestFinished()
{
    // Set before the emit: OnEnterRoom would otherwise start the test again and never reach the
    // join. Clean-up does not reset it, so later lessons skip the test.
    m_dwNetworkTested = 1;
    emit EnterRoom();
}

// ---- Requests ------------------------------------------------------------

void DataManager::RequestCourseWare(bool debounce)
{
    if (debounce) {
        // Starting a running timer restarts it, so a burst of changes ends in one request. With a
        // delay of 500 ms, changes at 0, 200 and 400 ms lead to a single request at 900 ms.
        m_courseWareTimer.start(Timings::Instance().courseWareDebounceMs);
        return;
    }
    // The request goes now, so a pending one would only repeat it.
    m_courseWareTimer.stop();
    WebSocketRequestById(MsgCourseWareList, true);
}

// `toSelf` puts the own id in "dest" instead of the room's. What `arg` and `value` mean depends on
// the type, as RequestFields shows; types that need neither ignore them. An empty text means that
// the request is not to be sent, and the caller is not told.
void DataManager::WebSocketRequestById(int type, bool toSelf, const QString& arg, int value)
{
    const QString text = BuildRequest(type, toSelf, arg, value);
    qDebug() << "into DataManager::WebSocketRequestById,type:" << type;
    if (!text.isEmpty())
        Send(text);
}

QString DataManager::BuildRequest(int type, bool toSelf, const QString& arg, int value)
{
    return BuildRequestAt(type, toSelf, arg, value, ClassroomMessage::NowTimestamp());
}

// Takes the time stamp as a parameter for callers that need to know exactly which one the text
// carries; BuildRequest fills in the current time.
QString DataManager::BuildRequestAt(
    int type, bool toSelf, const QString& arg, int value, qint64 timestamp)
{
    bool send = true;
    const QJsonObject fields = RequestFields(type, arg, value, &send);
    if (!send)
        return QString();
    const QString self = QString::number(m_dwUserId);
    QJsonObject data = ClassroomMessage::BaseData(m_strRoomId, self, timestamp);
    // Inserted after the base fields, so a field of the same name would replace "roomId",
    // "operatorId" or "timestamp".
    for (auto it = fields.begin(); it != fields.end(); ++it)
        data.insert(it.key(), it.value());
    return ClassroomMessage::Compose(type, self, toSelf ? self : m_strRoomId.get(), data);
}

// Gives the fields a type needs beyond the base ones. An empty object is a normal result: the list
// requests for users, course ware and media consist of the base fields alone. To hold a message
// back, `send` must be set to false.
QJsonObject DataManager::RequestFields(int type, const QString& arg, int value, bool* send)
{
    const QString self = QString::number(m_dwUserId);
    switch (type) {
    case MsgLikeCount:
        return { { QStringLiteral("likedUserId"), m_strTeacherId.get() } };
    case MsgMakeLike:
        return { { QStringLiteral("likedUserId"), m_strTeacherId.get() },
            { QStringLiteral("message"), QStringLiteral("老师辛苦了，给个赞") } };
    case MsgUserState:
        return { { QStringLiteral("userStatus"), value } };
    case MsgDeviceInfoOne:
        return { { QStringLiteral("targetUserId"), arg } };
    case MsgQosReport:
        return { { QStringLiteral("agoraRx"), arg.toInt() }, { QStringLiteral("agoraTx"), value } };
    case MsgMarkList:
        return { { QStringLiteral("userId"), self } };
    case MsgMarkSet:
        // MarkFields can set `send` to false; BuildRequestAt then returns an empty text and
        // nothing goes out. The other cases leave it true.
        return MarkFields(arg, send);
    case MsgMarkDelete:
        return { { QStringLiteral("uuid"), arg }, { QStringLiteral("userId"), self } };
    case MsgPageTurn:
        return { { QStringLiteral("presentationId"), arg } };
    case MsgLaserPointer:
        return { { QStringLiteral("cursorX"), arg.toInt() }, { QStringLiteral("cursorY"), value },
            { QStringLiteral("diameter"), 5 },
            { QStringLiteral("presentationId"), m_strCurPresentationId.get() } };
    // The service takes a list of shapes, so the single id is wrapped in an array. The board is
    // the current one at the moment of sending.
    case MsgEraser:
        return { { QStringLiteral("whiteboardId"), m_strCurWhiteboardId.get() },
            { QStringLiteral("shapesId"), QJsonArray { arg } } };
    case MsgWhiteboardHistory:
        return { { QStringLiteral("whiteboardId"), QString() } };
    case MsgChat:
        return { { QStringLiteral("content"), arg },
            { QStringLiteral("destId"), m_strRoomId.get() },
            { QStringLiteral("operatorUserName"), m_strUserName.get() },
            { QStringLiteral("type"), QStringLiteral("public") },
            { QStringLiteral("sourceId"), self } };
    case MsgChatHistory:
        return { { QStringLiteral("requesterId"), self } };
    case MsgMediaSwitch:
        return { { QStringLiteral("mediaId"), arg } };
    // A value of 2 means video; any other value is sent as "audio".
    case MsgMediaClose:
        return { { QStringLiteral("mediaId"), arg },
            { QStringLiteral("mediaType"),
                value == 2 ? QStringLiteral("video") : QStringLiteral("audio") } };
    default:
        return {};
    }
}

// Messages whose data is not the usual base (no timestamp, no operator).
void DataManager::SendToRoom(int type, const QJsonObject& data)
{
    Send(ClassroomMessage::Compose(type, QString::number(m_dwUserId), m_strRoomId, data));
}

// Returns what the socket accepted, or 0 when there is no socket, so that a caller can tell a
// message that went nowhere.
int DataManager::Send(const QString& text)
{
    qDebug() << "DataManager::Send, json data:" << text;
    return m_pWebSocket ? m_pWebSocket->onTextMessageSend(text) : 0;
}

void DataManager::OnSendUserLogoutMsg(int reason)
{
    QJsonObject data {
        { QStringLiteral("roomId"), m_strRoomId.get() },
        { QStringLiteral("userId"), QString::number(m_dwUserId) },
        { QStringLiteral("timestamp"), ClassroomMessage::NowTimestamp() },
    };
    if (const char* text = logoutReasonText(reason))
        data.insert(QStringLiteral("type"), QString::fromLatin1(text));
    // Goes out before the flags below are set, because a logged-out socket sends nothing, not even
    // this message.
    SendToRoom(MsgUserLogout, data);
    // From now on nothing more is sent or taken in, and nothing re-opens.
    m_dwLogoutStatus = reason;
    if (m_pWebSocket)
        m_pWebSocket->SetLoggedOut(true);
}

// Collects the lists as bits; the stage is complete when they add up to DataPrepReady. The report
// carries only the bit just received, and it is repeated when the same list comes again.
void DataManager::MarkListReceived(int bit)
{
    m_dwListsReceived |= bit;
    Report<&DataManager::DataPrepPhaseChanged>(bit);
}

void DataManager::OnLessonClosing(const QJsonObject&)
{
    // The message's content is not used. The first notice is shown at once and the second after a
    // delay; this object is the timer's context, so the second runs on its thread and is dropped
    // if the object is destroyed first.
    Report<&DataManager::ShowNotice>(NoticeLessonEnding);
    QTimer::singleShot(Timings::Instance().lessonClosingSecondNoticeMs.load(), Qt::CoarseTimer,
        this, [this] { Report<&DataManager::ShowNotice>(NoticeLessonClosing); });
}
