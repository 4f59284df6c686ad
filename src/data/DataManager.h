#pragma once

#include "core/CourseWareInfo.h"
#include "core/UserInfo.h"
#include "core/WebSockClient.h"
#include "data/ChatOutbox.h"
#include "data/DataManagerPrivate.h"
#include "data/LessonReader.h"
#include "data/LobbyReplies.h"
#include "data/LobbyRequestQueue.h"
#include "data/ReportQueue.h"
#include "data/RoomService.h"
#include "data/ServiceReply.h"
#include "whiteboard/BoardAction.h"
#include "whiteboard/BoardHistory.h"
#include "whiteboard/LaserPoint.h"
#include "whiteboard/ShapeRecord.h"
#include "whiteboard/TextMove.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <optional>
#include <tuple>
#include <type_traits>

class NetworkTest;
class WhiteboardModel;
class DownldManager;
class ProfileSettings;
class QJsonArray;
class QSettings;
class QThread;
// Tables of the lobby's requests (DataManagerLobby.cpp).
struct LobbyLogWords;
struct LobbyLessonRequest;
struct LobbyHistoryPageRequest;
struct LobbyHistoryCountRequest;

// The data model and protocol hub of one lesson. Its code is split by
// topic: DataManager.cpp (life cycle, entry, channel, requests),
// DataManagerParticipants.cpp, DataManagerPages.cpp, DataManagerChat.cpp
// and DataManagerWhiteboard.cpp. Lives on the
// "Profile Manager" thread: the interface asks it for work through its
// request signals, which it connects to its own slots, and learns about the
// lesson through its report signals (the Nexus and the panes connect to
// them; being on the GUI thread, they receive them queued).
class DataManager : public QObject, public DataManagerPrivate
{
    Q_OBJECT
    Q_PROPERTY(
        int m_dwActionStatus READ ActionStatus WRITE SetActionStatus NOTIFY ActionStatusChanged)
    Q_PROPERTY(int m_dwPermission READ Permission WRITE SetPermission NOTIFY PermissionChanged)

public:
    DataManager(QThread* thread, ProfileSettings* settings, DownldManager* downloads);
    ~DataManager() override;

    // Server configuration, called on the GUI thread: queue its download,
    // check and read it when it arrives, or read the backup of an earlier run.
    void DownloadServConfig();
    // Asks for the configuration once more (a failed attempt stays in the
    // download queue, where a second request would be taken for it).
    void RefetchServConfig();
    void OnDownloadServConfigSuccess();
    void ServConfigRead(QSettings* settings);
    void ReadServConfigBackup();
    // Whether a newer client is published (1) or not (0); waits for the
    // description file on the calling thread.
    int VersionCheck();

    // Makes the own avatar available as a file (reported with FileReady).
    int DownloadOwnAvatar();
    // Whether leaving now should offer the lesson feedback dialog.
    bool CheckIfNeedUserFeedback();
    bool CheckCourseCommentExitOrNotByUid();

    // Replaces `target` by a copy of `source`.
    static bool copyFileToPath(const QString& source, const QString& target, bool overwrite);
    // Removes a folder with everything in it, inside the client's data
    // folder only (removeDirPath); a folder that is not there counts as
    // removed.
    static bool DelDir(const QString& path);

    // Builds a message of `type` with the lesson's base fields and the
    // type's own fields, and sends it on the classroom channel.
    void WebSocketRequestById(int type, bool toSelf, const QString& arg = QString(), int value = 0);
    // The text WebSocketRequestById sends; empty when nothing is to be sent.
    QString BuildRequest(int type, bool toSelf, const QString& arg = QString(), int value = 0);

    // Hands the peers' whiteboard actions to the boards (on the GUI thread)
    // and follows the board on show.
    void ConnectWhiteboard(WhiteboardModel* model);

    // Room entry steps (also called by the network test and reconnection).
    int UserJoin(const QUrl& url, QString& reason);
    int GetAlgoraTokenByRoomId(const QUrl& url);
    int GetTeacherInfo(const QUrl& url);
    // The user's network operator look-up, made and waited for on the
    // caller's thread; stores what it learns in the settings and returns
    // its summary (empty when it failed).
    QString GetUserISPInfo();

    int ActionStatus() const { return m_dwActionStatus; }
    void SetActionStatus(int status);
    int Permission() const { return m_dwPermission; }
    void SetPermission(int permission);
    WebSockClient* Channel() const { return m_pWebSocket; }
    NetworkTest* GetNetworkTest() const { return m_pNetworkTest; }
    // A debounced courseware-list request waits to go out.
    bool CourseWareRequestPending() const { return m_courseWareTimer.isActive(); }

signals:
    // Requests of the interface.
    void EnterRoom();
    void RoomEntry(const QString& sessionId);
    void CleanUp();
    void DestroyWebSocket();
    void SocketDfCalRequest();
    // An echo of the network test as text; nothing is connected to it: the
    // channel hands echoes to the test itself.
    void SocketDfCalRes(const QString& message);
    // Renews the room join at once, within the call of whoever emits it (a
    // direct connection), as a lost channel needs before it re-opens.
    void UserJoinReq();
    void SendDfRequest(); // a probe of the network test on its socket
    void CreateWebSocket(const QString& url);
    void GetUsrInfo(); // the own user's information in the current school
    void SendUserLogoutMsg(int reason);
    void DownloadAllAvatar();
    void DownloadAllCourseWare();
    void SendUserLoginMsg();
    void Request4GetUserList();
    // Debounced by default: a burst of changes asks once, after the last.
    void Request4GetCourseWare(bool debounce = true);
    void Request4GetMediaList();
    void Request4GetLikeCount();
    void Request4GetChatHistoryMsg();
    void Request4GetWhiteBdHistory();
    void UserMarkListRequest();
    void DeviceInfoRequestByRoomId();
    void DeviceInfoRequestByUid(const QString& userId);
    void AgeroQosReport(int rx, int tx);
    void SendChatMsg(const QString& text);
    void UserStateChangeReq(int status);
    void LocalCameraStatusNofity(int status);
    void LocalMicropStatusNofity(int status);
    void SendLoginReq();
    void LocalUsrPermChange(int msgType, int op, int privilege, int userId);
    void OpenVideo(bool isVideo = true);
    void LocalTrunPage(const QString& presentationId);
    void LocalDelPage(const QString& presentationId);
    void AddWhiteBoard();
    void LocalMediaSeek(const QString& mediaId, int seek, bool play);
    void LocalDelMedia(const QString& mediaId, int type);
    void LocalSwitchMedia(const QString& mediaId);
    void Request4CloseMedia(const QString& mediaId);
    // A peer's seek of a shared medium, as text; nothing is connected to it.
    void RemoteMediaSeek(const QString& message);
    void UserMakeLike();
    void UserMakeMark();
    // The mark row's new text travels with the request: the mark list is
    // changed only here, on the thread that owns it.
    void UserEditMark(const QString& uuid, const QString& text);
    void UserDelMark(const QString& uuid);
    // Whiteboard actions of the own user. Shapes travel as snapshots the
    // surface takes when the stroke ends; the boards stay on its thread.
    void LocalNewShape(const ShapeRecord& shape);
    void LocalRedoUndoAction(int action); // 1 undo, 2 redo, 3 reset of the board on show
    void LocalShapeMove(const ShapeRecord& text);
    void LocalShapeEraser(const QString& shapeId);
    void NotifyLaserPointPos(const QPoint& pos);

    // Reports to the interface.
    void FileReady(int type, const QString& key);
    void ServConfigAccepted();
    void LoadingValue(int percent);
    void LoadingFailed(const QString& reason);
    void LoadingMessage(const QString& text);
    void LoginProgress(int phase);
    void DataPrepPhaseChanged(int bits);
    void SelfLogin(const UserInfoPtr& user);
    void NewUserLogin(const UserInfoPtr& user);
    void UserLogout(const UserInfoPtr& user);
    void AuthStateChanged(const UserInfoPtr& user);
    void UserStateChanged(int uid, int userStatus);
    void CameraStatusChanged(const UserInfoPtr& user, bool screenShare);
    void PermissionChanged(int permission);
    void ActionStatusChanged(int status);
    void RemoteTrunPage(const CourseWareInfoPtr& page);
    void AddNewPage(const CourseWareInfoPtr& page);
    void DelCoursePage(const QString& presentationId);
    void uploadProgress(qlonglong done, qlonglong total, const QString& presentationId);
    void DestroyAvPlayer();
    void ShowNotice(int code);
    void HidePopUpWidget();
    void Exit();
    // The own rights and devices.
    void ShowPalette();
    void MuteLocalAudio(int mute);
    void SetClientRole2Broadcaster(bool broadcaster);
    // A renewed classroom connection fetched the media key again.
    void MediaKeyRenewed(const QString& channelKey);
    void TalkModeChanged(int mode);
    void ButtonWithCmdPress(); // the teacher put the own user into push-to-talk
    void DeviceInfoUpdate(const UserInfoPtr& user);
    // Chat and likes. `senderId` is the writer's user id, 0 where the
    // message names none: the chat pane tells the own lines by it.
    void DirectShowChatMsg(const QString& name, const QString& content, int time, int senderId);
    void ShowChatMsg(const QString& name, const QString& content, int time, int senderId);
    void ShowChatImageMsg(const QVariant& image); // a chatImageStruct
    void ShowChatSystemMsg(const QString& name, const QString& content, int time, int senderId);
    // The chat shown so far goes: the history that follows replaces it.
    void ChatCleared();
    void UpdateLikeCnt();
    // Marks.
    void RendMarkList();
    void AddNewMarkItem(const QString& uuid);
    void DeleteMarkItem(const QString& uuid);
    void MarkEditRefused(const QString& uuid); // the mark's accepted text is back
    // The peers' whiteboard actions, for the WhiteboardModel.
    void RemoteNewShape(const ShapeRecord& shape);
    void RemoteUndo(const BoardAction& action);
    void RemoteRedo(const BoardAction& action);
    void RemoteReset(const BoardAction& action);
    void RemoteEraser(const BoardAction& action);
    void RemoteShapeMove(const TextMove& move);
    void RemoteLaserPoint(const LaserPoint& point);
    void WhiteboardHistoryArrived(const QVector<BoardHistory>& boards);
    // The whole history in place of every board's shapes.
    void WhiteboardHistoryReplaced(const QVector<BoardHistory>& boards);

public slots:
    void OnRoomEntry(const QString& sessionId);
    void OnEnterRoom();
    void OnCleanUp();
    void OnDestroyWebSocket();
    int OnCreateWebSocket(const QString& url);
    void OnSendLoginReq();
    void OnSendUserLogoutMsg(int reason);
    void OnLocalCameraStatusNofity(int status);
    void OnLocalMicropStatusNofity(int status);
    void OnKeepAliveResponse();
    void OnSocketDfCalReq();
    int OnDownloadAllAvatar();
    int OnDownloadAllCourseWare();
    void OnLocalUsrPermChange(int msgType, int op, int privilege, int userId);
    void OnOpenVideo(bool isVideo);
    void OnLocalTrunPage(const QString& presentationId);
    void OnLocalDelPage(const QString& presentationId);
    void OnAddWhiteBoard();
    void OnLocalMediaSeek(const QString& mediaId, int seek, bool play);
    void OnLocalDelMedia(const QString& mediaId, int type = 1);
    void OnLocalSwitchMedia();
    void OnRequestCloseMedia(const QString& mediaId);
    void OnUserMakeLike();
    // The own marks, asked for by a student only.
    void OnUserMarkListRequest();
    void OnUserMakeMarkRequest();
    void OnUserEditMarkRequest(const QString& uuid, const QString& text);
    void OnUserDelMarkRequest(const QString& uuid);
    void OnLocalNewShape(const ShapeRecord& shape);
    void OnLocalRedoUndoAction(int action);
    void OnLocalShapeMove(const ShapeRecord& text);

    // Handlers of incoming messages.
    void GetUserList(const QJsonObject& message);
    void OnNewUserLogin(const QJsonObject& message);
    void OnNewUserLogOut(const QJsonObject& message);
    void UpdateUserState(const QJsonObject& message);
    void OnUserStateChangeRes(const QJsonObject& message);
    void OnUserRelogin(const QJsonObject& message);
    void GetCourseWare(const QJsonObject& message);
    void OnLessonClosing(const QJsonObject& message);
    void UpdateUserPermission(const QJsonObject& message);
    void onPushToTalkMsgRecv(const QJsonObject& message);
    void OnDeviceInfoGetByRoomId(const QJsonObject& message);
    void OnDeviceInfoGetByUid(const QJsonObject& message);
    void OnRemoteTrunPage(const QJsonObject& message);
    void OnRemoteDelPage(const QJsonObject& message);
    void GetMediaList(const QJsonObject& message);
    void OnMediaClose(const QJsonObject& message);
    void OnRemoteMediaSeek(const QJsonObject& message);
    void OnRemoteDelMedia(const QJsonObject& message);
    void OnRemoteSwitchMedia(const QJsonObject& message);
    void GetCourseTransProgress(const QJsonObject& message);
    void GetMediaTransProgress(const QJsonObject& message);
    void GetMediaTransResult(const QJsonObject& message);
    void OnChatMsgRecv(const QJsonObject& message);
    void OnChatImageTransResultRecv(const QJsonObject& message);
    void OnChatImageSend(const QJsonObject& message);
    void OnChatLikeSend(const QJsonObject& message);
    void OnChatHistoryMsgRecv(const QJsonObject& message);
    void OnResponse4GetLikeCount(const QJsonObject& message);
    void OnMakeLikeSuccess(const QJsonObject& message);
    void OnUserMarkListResponse(const QJsonObject& message);
    void OnUserMakeMarkResponse(const QJsonObject& message);
    void OnUserDelMarkResponse(const QJsonObject& message);
    void GetWhiteboardMsg(const QJsonObject& message);
    void OnRecvWhiteboardEraserMsg(const QJsonObject& message);
    void OnRecvWhiteboardMoveMsg(const QJsonObject& message);
    void GetWhiteBoardHistoryMsg(const QJsonObject& message);

private:
    // Raises one of the reports to the interface: they reach the GUI thread
    // a turn at a time, in the order raised (see ReportQueue). A report
    // nobody listens to is not raised at all, as an emission would reach
    // no one either.
    template <auto signal, typename... Args>
    void Report(Args&&... args)
    {
        static const QMetaMethod method = QMetaMethod::fromSignal(signal);
        if (isSignalConnected(method))
            PostReport(signal, std::forward<Args>(args)...);
    }
    template <typename... Params, typename... Args>
    void PostReport(void (DataManager::*signal)(Params...), Args&&... args)
    {
        m_reports.Post([this, signal,
                           values = std::make_tuple(
                               std::decay_t<Params>(std::forward<Args>(args))...)] {
            std::apply([this, signal](const auto&... value) { (this->*signal)(value...); }, values);
        });
    }

    void ConnectRequests();
    void OnChannelMessage(int type, const QJsonObject& message);
    void OnChannelConnected();
    void OnChannelLost();
    void OnChannelRejoin(bool* joined);
    void RenewJoin();
    void ForgetDeviceInfoRequest();
    void CatchUp();
    void RenewMediaKey();
    std::optional<RoomService::MediaKey> FetchMediaKey(const QUrl& url);
    bool TakeCatchUp(int list);
    bool KeepsMarks() const;
    void SettleCaughtUpUsers(const QList<UserInfoPtr>& before, const QSet<int>& listed);
    void AnnounceOwnDevices(int held);
    void TellEntrantOfOwnSpeech(int uid);
    void KeepSpeechBeforeList(int uid, bool alive);
    void ApplySpeechBeforeList();
    void OnDownloadFailed(int type, const QString& key);
    void DropPagesMissingFrom(const QJsonArray& pages);
    void DropMarks();
    void OnChannelOpenFailed();
    void CheckKeepAlive();
    void OnNetworkTestFinished();
    void RequestCourseWare(bool debounce);
    void FailEntry(const QString& reason);
    bool EntryStillCurrent(quint64 entry) const;
    void MarkListReceived(int bit);
    QJsonObject RequestFields(int type, const QString& arg, int value, bool* send);
    QJsonObject MarkFields(const QString& markId, bool* send);
    // A request as BuildRequest makes it, stamped with the time given.
    QString BuildRequestAt(int type, bool toSelf, const QString& arg, int value, qint64 timestamp);
    void SendToRoom(int type, const QJsonObject& data);
    // The bytes handed to the channel; 0 when nothing was sent.
    int Send(const QString& text);
    bool SentByLearner(const QJsonObject& message) const;
    void ApplyOwnRight(int bit, bool enabled, int notice);
    void ApplyDeviceEntry(const QJsonObject& entry);
    static QString PresentationIdOf(const QJsonObject& message);
    QString AddMedia(const QJsonObject& entry);
    void ApplySharedMedia(const QString& mediaId, const QString& status, int seek);
    void ReplayChatEntry(const QJsonObject& entry);
    void OnSendChatMsg(const QString& text);
    // A new connection: the own lines still waiting go out, unless some were
    // handed to an earlier connection, which the chat history must settle.
    void OnChatConnected();
    void OnChatDisconnected();
    void SettleWaitingChat(const QJsonArray& history, bool replaced);
    void SendWaitingChat();
    void SettleMarkEdit(const QString& uuid, bool accepted);
    QJsonObject OperatorFields() const;
    QUrl CurrentJoinUrl() const;
    QUrl CurrentSocketUrl() const;
    QString CachePath() const;
    QString DataFolder() const;
    UserInfoPtr UserFromJson(const QJsonObject& entry, int defaultPrivilege) const;
    void ApplyOwnUser(const UserInfoPtr& user, const QString& roleText);

    QThread* m_pThread;
    ReportQueue m_reports { this };
    ProfileSettings* m_pSettings;
    DownldManager* m_pDownloads;
    // Written on the "Profile Manager" thread, read by the GUI thread's
    // relays and panes.
    std::atomic<int> m_dwPermission { 0 };
    std::atomic<int> m_dwActionStatus { 0 };
    QPointer<WebSockClient> m_pWebSocket;
    QPointer<QTimer> m_pKeepAliveTimer;
    QTimer m_courseWareTimer; // debounce of the courseware list request
    QTimer m_devInfoWait; // how long the room's device information is waited for
    NetworkTest* m_pNetworkTest;
    quint64 m_dwEntry = 0; // counts lessons entered and left: a wait can outlive its lesson
    int m_dwListsReceived = 0; // DataPrepPhase bits seen in this lesson
    // The participants whose avatar the download manager has been given in
    // this lesson and has not reported failed since: it drops a second
    // request for one of them, so asking again at every login would only
    // cost a disk check and a queued request per participant.
    QSet<int> m_setAvatarsHandedOver;
    // Who the room said speaks before the participant list named them.
    QSet<int> m_setSpeakersBeforeList;
    // When each participant present was last told of the own speech.
    QHash<int, QElapsedTimer> m_mapSpeechTold;
    // The lists a renewed connection asked for again: their next reply
    // replaces what is held instead of adding to it.
    enum CatchUpList
    {
        CatchUpUsers = 1,
        CatchUpPages = 2,
        CatchUpBoards = 4,
        CatchUpChat = 8,
        CatchUpMarks = 16,
    };
    int m_dwCatchUp = 0;
    // The own camera and microphone as the room had them when the
    // connection was renewed, which is what the engine still sends.
    int m_dwActionBeforeCatchUp = 0;
    // The own chat lines the service has not confirmed, and whether they go
    // out now: from a connection's login on, or from the chat history's
    // answer when lines were waiting from an earlier connection.
    ChatOutbox m_chatOutbox;
    bool m_bChatOpen = false;
    // The service accepted the own like: its notice to the room follows.
    bool m_bOwnLikeAccepted = false;

    // ==== The lobby: schools, the user in a school, lesson lists ==========
    // (DataManagerLobby.cpp). The requests run as jobs of one queue on this
    // thread, one after the other; the GUI learns of their results through
    // the report signals and reads the lists through the getters of
    // DataManagerPrivate, which hand out shared records that are never
    // changed.
public:
    // The requests of the service's web interface. Each returns a
    // ServiceReply::Outcome: success (also when the service could not be
    // reached, so that a chain goes on), an unusable answer, or dropped
    // because a newer lobby request or a lesson entry replaced it.
    int GetSchoolList();
    int GetNewUidBySchoolId();
    int GetUserRoles();
    int GetSchoolSessionByTeaIdV2(const QString& teacherId, const QString& schoolId);
    int GetSchoolSessionByStuIdV2(const QString& studentId, const QString& schoolId);
    int GetSchoolSessionByUidV2(const QString& userId, const QString& schoolId);
    // `page` counts from 0; a page holds 20 lessons.
    int GetHistorySessionByTeaId(const QString& teacherId, const QString& schoolId, int page);
    int GetHistorySessionByStuId(const QString& studentId, const QString& schoolId, int page);
    // Every past lesson at once, for a user who is neither teacher nor student.
    int GetHistorySessionByUid(const QString& userId, const QString& schoolId);
    int GetHistorySessionCntByStuId(const QString& studentId, const QString& schoolId);
    int GetHistorySessionCntByTeaId(const QString& teacherId, const QString& schoolId);

signals:
    // Requests of the lobby. A load (login, refresh, school choice) replaces
    // loads and pages still waiting; a page replaces pages still waiting.
    void ParallelShoolInfoRequest(const QString& schoolId);
    void TeaHisSessionReq(const QString& teacherId, const QString& schoolId, int page);
    void StuHisSessionReq(const QString& studentId, const QString& schoolId, int page);
    // The lesson pictures of the upcoming and the past list; also emitted
    // here after each list is announced.
    void DownloadSchoolListAvatar();
    void HistoryCourseDownloadById(int page);

    // Reports to the lobby.
    void LobbyRequestBegin(); // a load's requests start (busy indicator on)
    void LobbyRequestFinished(); // ... and are over, whatever their outcome
    // A request of a load or page failed: `network` when the service could
    // not be reached (the lists kept what they had), otherwise it answered
    // with something unusable. Once per load or page, after it.
    void LobbyRequestFailed(bool network);
    void SchoolsUpdated(); // SchoolListMap() has the user's schools
    void SchoolListGet(); // SchoolInfoList() holds the upcoming lessons
    void HistorySchoolListGet(); // HisSchoolInfoList() holds the past lessons
    void HistoryPagesChanged(int currentPage, int totalPages);

public slots:
    void OnParallelShoolInfoRequest(const QString& schoolId);
    int OnGetUsrInfo();
    // The past-lesson half of a load: the user in the school once more, then
    // the past lessons by role.
    void OnSchoolChanged4His(const QString& schoolId);

private:
    void SubmitLobbyJob(LobbyRequestQueue::Kind kind, const std::function<void()>& work);
    void RunLobbyLoad(const QString& schoolId);
    void LoadLessonsByRole();
    void ForgetListsOfOtherSchool(const QString& schoolId);
    void ForgetLobbyLists();
    bool LobbyJobCurrent() const;
    ServiceReply LobbyGet(const QUrl& url, ServiceReply::Form form, const LobbyLogWords& words);
    void LogLobbyReply(const ServiceReply& reply, const LobbyLogWords& words);
    void ApplyUserProfile(const LobbyReplies::UserProfile& profile);
    void ApplyRoles(const LobbyReplies::Roles& roles);
    int RequestUpcomingLessons(
        const LobbyLessonRequest& request, const QString& id, const QString& schoolId);
    int RequestHistoryPage(const LobbyHistoryPageRequest& request, const QString& id,
        const QString& schoolId, int page);
    int RequestHistoryCount(const LobbyHistoryCountRequest& request, const QString& id,
        const QString& schoolId, const QString& url);
    void SetHistoryPages(int currentPage, int totalPages);
    void AnnounceHistory();
    LessonReader LobbyLessonReader() const;

    LobbyRequestQueue m_lobbyQueue;
    // Of the running lobby job, on this thread only.
    quint64 m_dwLobbyEntry = 0; // m_dwEntry when it started
    bool m_bLobbyNetworkFailed = false;
    bool m_bLobbyReplyFailed = false;
    // Whose lists the lobby holds: they are kept over a refresh that fails,
    // never shown for another school or user (the user id the last load
    // ended with; a login sets another).
    QString m_strLobbyListsSchool;
    int m_dwLobbyListsUser = 0;

    // ==== The lobby: lesson pictures, school switch, school look-ups =======
    // (DataManagerSchools.cpp)
public:
    // The user's role in a school and the user's default school, as the
    // service reports them; each returns a ServiceReply::Outcome. Made on
    // the calling thread, which is to be this object's, like the lobby's
    // other requests. The role lands in m_dwReportedSchoolRole, the default
    // school also in m_strSchoolId and m_strStudentId.
    int GetSchoolRoleByUid(const QString& userId, const QString& schoolId);
    int GetDefaultSchoolAndRole();
    // The role the two look-ups reported (a LobbyReplies::LobbyRole, 0 until
    // one answered). Kept apart from m_dwSchoolRole, the role the lobby's
    // loads choose their requests by: a look-up must not change those.
    std::atomic<int> m_dwReportedSchoolRole { 0 };

signals:
    // A lighter school change than a load: the user in the new school and
    // its upcoming lessons only.
    void SchoolChanged(const QString& schoolId);
    // GetUserInfoBySchoolId's job `ticket` has run, or was dropped unrun.
    void SchoolSwitchDone(quint64 ticket);

public slots:
    // Announces each lesson picture that is on disk (FileReady) and queues
    // the download of the others, for the upcoming (type 8) and the past
    // (type 16) lessons. `page` only goes to the log: the whole list is
    // gone through. Both return 0.
    int OnDownloadSchoolListAvatar();
    int OnHistoryCourseDownloadById(int page);
    void OnSchoolChanged(const QString& schoolId);
    // Moves the lobby to the school of a room about to be entered: the
    // upcoming lessons go and the user's id in that school is fetched.
    // Called from another thread (the room password dialog's), it waits,
    // with user input held back, until that is done on this object's
    // thread, so a room entry asked for afterwards starts with the new id.
    // On this object's thread it runs once no other lobby request runs.
    void GetUserInfoBySchoolId(const QString& schoolId);

private:
    void ConnectSchools();
    void FetchLessonPictures(
        const QList<SchoolInfoPtr>& lessons, int type, const QString& missingLine);
    void FetchLessonPicture(const SchoolInfo& lesson, int type, const QString& missingLine);
    void RunSchoolChange(const QString& schoolId);
    void LoadUpcomingLessonsByRole(const QString& schoolId);
    void MoveToRoomSchool(const QString& schoolId);
    void WaitForRoomSchool(const QString& schoolId);
    ServiceReply SchoolLookupGet(const QString& url, const LobbyLogWords& words);

    std::atomic<quint64> m_dwSchoolSwitchTicket { 0 };
};
