// The participants of a lesson: the list, logins and logouts, presence,
// camera and microphone states, rights, removal, push-to-talk and device
// information, and the messages the own user sends about them.

#include "data/DataManager.h"

#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/LogCategories.h"
#include "core/NoticeCodes.h"
#include "core/PeerText.h"
#include "core/ProfileSettings.h"
#include "core/Roles.h"
#include "core/SafePaths.h"
#include "core/Timings.h"
#include "core/Utilities.h"
#include "data/ClassroomMessage.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

constexpr int kLogoutKicked = 4;
constexpr int kTalkModePushToTalk = 2;
// Set by the service beside the rights; a revoke clears it too.
constexpr int kPermissionServiceBit = 1 << 28;

// The teacher's rights operations.
constexpr int kRightGrant = 10002;
constexpr int kRightRevoke = 10001;

struct Right
{
    int bit;
    const char* name;
    int grantedNotice;
    int revokedNotice;
};

const Right kRights[] = {
    { PermissionMicrophone, "microphone", NoticeMicrophoneGranted, NoticeMicrophoneRevoked },
    { PermissionCamera, "camera", NoticeCameraGranted, NoticeCameraRevoked },
    { PermissionChat, "chat", NoticeChatGranted, NoticeChatRevoked },
    { PermissionWhiteboard, "whiteboard", NoticeWhiteboardGranted, NoticeWhiteboardRevoked },
};

const Right* RightByName(const QString& name)
{
    for (const Right& right : kRights) {
        if (name == QLatin1String(right.name))
            return &right;
    }
    return nullptr;
}

const Right* RightByBit(int bit)
{
    for (const Right& right : kRights) {
        if (right.bit == bit)
            return &right;
    }
    return nullptr;
}

// The media link grade (0 to 6) as the participant list shows it.
QString QualityWord(int grade)
{
    switch (grade) {
    case 1:
        return QStringLiteral("优");
    case 2:
        return QStringLiteral("良");
    case 3:
        return QStringLiteral("中");
    case 4:
    case 5:
    case 6:
        return QStringLiteral("差");
    default:
        return QStringLiteral("未知");
    }
}

// The device report of one participant, as one entry of the room's reply.
void ReadDeviceEntry(const QJsonObject& entry, UserInfo& user)
{
    const auto text
        = [&entry](const char* key) { return entry.value(QLatin1String(key)).toString(); };
    user.m_strNetworkSupplier = text("networkSupplier");
    user.m_strNetworkLocation = text("networkLocation");
    user.m_strNetworkUserIp = text("networkUserIp");
    user.m_strNetworkServerIp = text("networkServerIp");
    user.m_strDeviceSystem = text("deviceSystem");
    user.m_strSoftwareVersion = text("softwareVersion");
    user.m_strSoftwareBuild = text("softwareBuild");
    user.m_strDeviceVersion = text("deviceVersion");
    user.m_strDeviceSystemVersion = text("deviceSystemVersion");
    user.m_dwHardwareSoundCount = entry.value(QStringLiteral("hardwareSoundCount")).toInt();
    user.m_dwHardwareMicCount = entry.value(QStringLiteral("hardwareMicCount")).toInt();
    user.m_strAgoraRxQos = QualityWord(entry.value(QStringLiteral("agoraRx")).toInt(-1));
    user.m_strAgoraTxQos = QualityWord(entry.value(QStringLiteral("agoraTx")).toInt(-1));
}

// A speaker's microphone bits after a speech message; a record with
// neither bit (a list that named no microphone) stays so.
int WithSpeech(int status, bool alive)
{
    if (alive && (status & ActionMicOff))
        return (status & ~(ActionMicOn | ActionMicOff)) | ActionMicOn;
    if (!alive && (status & ActionMicOn))
        return (status & ~(ActionMicOn | ActionMicOff)) | ActionMicOff;
    return status;
}

// Speakers remembered while the participant list is awaited: as many as a
// room speaks at once, with room to spare, not as many as a peer can name.
constexpr int kMaxSpeakersBeforeList = 256;

} // namespace

void DataManager::OnLocalCameraStatusNofity(int status)
{
    QJsonObject data {
        { QStringLiteral("name"), QStringLiteral("camera") },
        { QStringLiteral("operatorId"), QString::number(m_dwUserId) },
        { QStringLiteral("roomId"), m_strRoomId.get() },
    };
    if (status == 1 || status == 2)
        data.insert(QStringLiteral("value"),
            status == 1 ? QStringLiteral("open") : QStringLiteral("close"));
    SendToRoom(MsgCameraState, data);
}

void DataManager::OnLocalMicropStatusNofity(int status)
{
    SendToRoom(MsgMicState,
        QJsonObject {
            { QStringLiteral("alive"),
                status == 1 ? QStringLiteral("true") : QStringLiteral("false") },
            { QStringLiteral("speakerUserId"), QString::number(m_dwUserId) },
            { QStringLiteral("roomId"), m_strRoomId.get() },
        });
}

UserInfoPtr DataManager::UserFromJson(const QJsonObject& entry, int defaultPrivilege) const
{
    auto user = UserInfoPtr::create();
    const QString id = entry.value(QStringLiteral("userId")).toString();
    user->m_dwUid = id.toInt(nullptr, 10);
    const int privilege = entry.value(QStringLiteral("privilege")).toInt();
    user->m_dwPermission = privilege == 0 ? defaultPrivilege : privilege;
    user->m_dwPermissionAlterable = entry.value(QStringLiteral("alterablePrivilege")).toInt();
    user->m_dwUserStatus = entry.value(QStringLiteral("userStatus")).toInt();
    user->m_strUserName = PeerText::Name(entry.value(QStringLiteral("userName")).toString());
    user->m_strHeadUrl = entry.value(QStringLiteral("avatarUrl")).toString();
    user->m_strHeadPath = CachePath() + m_strUserAvatarPrefix + QString::number(user->m_dwUid)
        + QLatin1Char('/') + FileNameFromUrl(QUrl(user->m_strHeadUrl));
    user->m_dwRole = roleFromName(entry.value(QStringLiteral("role")).toString());
    return user;
}

void DataManager::ApplyOwnUser(const UserInfoPtr& user, const QString& roleText)
{
    SetPermission(user->m_dwPermission);
    SetActionStatus(user->m_dwActionStatus);
    m_bIsTeacher = roleText == QLatin1String("TEACHER");
}

void DataManager::GetUserList(const QJsonObject& message)
{
    qDebug() << "into DataManager::GetUserList";
    const QJsonValue list
        = message.value(QStringLiteral("data")).toObject().value(QStringLiteral("userList"));
    if (!list.isArray()) {
        qDebug() << "exit DataManager::GetUserListV2 (no userList)";
        return;
    }
    const bool catchingUp = TakeCatchUp(CatchUpUsers);
    const QList<UserInfoPtr> before = catchingUp ? Users() : QList<UserInfoPtr>();
    QSet<int> listed;
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        UserInfoPtr user = UserFromJson(entry, 0);
        int status = 0;
        if (entry.contains(QStringLiteral("camera")))
            status |= entry.value(QStringLiteral("camera")).toBool() ? ActionCameraOn
                                                                     : ActionCameraOff;
        if (entry.contains(QStringLiteral("microphone")))
            status |= ActionMicOff;
        user->m_dwActionStatus = status | ActionFromList;
        qDebug() << "userId :" << user->m_dwUid << ",userName :" << user->m_strUserName
                 << "role :" << user->m_dwRole << "permission :" << user->m_dwPermission
                 << ",ActionStatus" << user->m_dwActionStatus;
        PutUser(user);
        listed.insert(user->m_dwUid);
        if (user->m_dwUid == m_dwUserId)
            ApplyOwnUser(user, entry.value(QStringLiteral("role")).toString());
    }
    ApplySpeechBeforeList();
    if (catchingUp)
        SettleCaughtUpUsers(before, listed);
    if (listed.contains(m_dwUserId))
        AnnounceOwnDevices(catchingUp ? m_dwActionBeforeCatchUp : m_dwActionStatus.load());
    MarkListReceived(DataPrepUserList);
    qDebug() << "exit DataManager::GetUserListV2";
}

// A list asked for again replaces the one held: who is no longer listed
// left while the channel was down. On show, the panes learn of every
// change as from the room's own messages: the rows show rights, devices
// and speech as listed (a speaker who fell silent while the channel was
// down would keep the ring), and the video tiles follow the cameras as
// listed, whichever tiles were held before.
void DataManager::SettleCaughtUpUsers(const QList<UserInfoPtr>& before, const QSet<int>& listed)
{
    const bool shown = m_dwListsReceived == DataPrepReady;
    for (const UserInfoPtr& held : before) {
        if (listed.contains(held->m_dwUid))
            continue;
        m_mapSpeechTold.remove(held->m_dwUid);
        const UserInfoPtr gone = TakeUser(held->m_dwUid);
        if (gone && shown)
            Report<&DataManager::UserLogout>(gone);
    }
    if (!shown)
        return;
    for (int uid : listed) {
        const UserInfoPtr user = GetUserInfo(uid);
        if (!user || uid == m_dwUserId)
            continue;
        Report<&DataManager::NewUserLogin>(user);
        Report<&DataManager::AuthStateChanged>(user);
        Report<&DataManager::CameraStatusChanged>(user, user->m_bScreenShareStatus);
    }
    OnDownloadAllAvatar();
}

// The own login tells every client that the own camera and microphone are
// off, while the engine sends what the own client has on: the camera the
// list names as on at an entry (a client that ended left it on in the room,
// and the player opens it again from the list), or the one the user had on
// before a renewed connection, whatever the list says. The room is told
// again, as the tool bar tells it, so that every client shows what is sent.
// So is a microphone heard before a renewed connection that a restarted
// service lists as silent. What is told is what the engine sends: a right
// the room takes away closes the device on its own path
// (Nexus::PermissionChanged), and a camera on without a camera right (a
// student's, as the lesson opens it) is sent all the same.
void DataManager::AnnounceOwnDevices(int held)
{
    if (held & ActionCameraOn)
        OnLocalCameraStatusNofity(1);
    if ((held & ActionMicOn) && (m_dwActionStatus & ActionMicOff))
        OnLocalMicropStatusNofity(1);
}

// The room's list holds no speech, and speech is told on a change only: a
// participant who speaks without pause would stay silent to whoever enters
// later, or whose connection was renewed (it logs in again and reads the
// list anew). The room shows the own speech, so the entrant is told again;
// one who logs in again and again no more than once a period, so that
// logins cannot make the room talk.
void DataManager::TellEntrantOfOwnSpeech(int uid)
{
    QElapsedTimer& told = m_mapSpeechTold[uid];
    if (told.isValid() && told.elapsed() < Timings::Instance().speechRetellMs)
        return;
    told.start();
    if (m_dwActionStatus & ActionMicOn)
        OnLocalMicropStatusNofity(1);
}

// The room tells an entrant who speaks as soon as it learns of the entry,
// which may be before the entrant's list arrives with the speakers in it,
// or before the list a renewed connection asked for again replaces the
// records held.
void DataManager::KeepSpeechBeforeList(int uid, bool alive)
{
    const bool awaited = !(m_dwListsReceived & DataPrepUserList) || (m_dwCatchUp & CatchUpUsers);
    if (!awaited || uid == m_dwUserId)
        return;
    if (!alive)
        m_setSpeakersBeforeList.remove(uid);
    else if (m_setSpeakersBeforeList.size() < kMaxSpeakersBeforeList)
        m_setSpeakersBeforeList.insert(uid);
}

void DataManager::ApplySpeechBeforeList()
{
    for (int uid : std::exchange(m_setSpeakersBeforeList, {}))
        ChangeUser(uid, [](UserInfo& user) {
            user.m_dwActionStatus = WithSpeech(user.m_dwActionStatus, true);
        });
}

void DataManager::OnNewUserLogin(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnNewUserLogin, Message received:" << message;
    const QJsonObject envelope = message;
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    if (envelope.value(QStringLiteral("type")).toInt() == MsgUserLogin && data.isObject()) {
        UserInfoPtr user = UserFromJson(data.toObject(), PermissionMicrophone << 6);
        user->m_dwActionStatus = ActionFromList | ActionCameraOff | ActionMicOff;
        const UserInfoPtr known = GetUserInfo(user->m_dwUid);
        if (known) {
            // Keep what only other messages tell (device details, sharing).
            user->m_bScreenShareStatus = known->m_bScreenShareStatus;
            user->CopyDeviceInfo(*known);
        }
        PutUser(user);
        if (user->m_dwUid == m_dwUserId) {
            ApplyOwnUser(user, data.toObject().value(QStringLiteral("role")).toString());
            m_dwUserRole = user->m_dwRole;
            if (m_dwListsReceived == DataPrepReady)
                Report<&DataManager::SelfLogin>(user);
        } else {
            Report<&DataManager::NewUserLogin>(user);
            TellEntrantOfOwnSpeech(user->m_dwUid);
        }
    }
    OnDownloadAllAvatar();
}

void DataManager::OnNewUserLogOut(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnNewUserLogOut, Message received:" << message;
    const QJsonObject envelope = message;
    const int uid = ClassroomMessage::IdFromValue(
        envelope.value(QStringLiteral("data")).toObject().value(QStringLiteral("userId")));
    if (uid > 0 && uid == m_dwUserId) {
        qDebug() << "OnNewUserLogout,self logout msg may be old and discard ,_userId:" << uid;
        return;
    }
    if (envelope.value(QStringLiteral("type")).toInt() != MsgUserLogout)
        return;
    m_mapSpeechTold.remove(uid);
    if (const UserInfoPtr user = TakeUser(uid))
        Report<&DataManager::UserLogout>(user);
    else
        qDebug() << "OnNewUserLogout , has no this user:" << uid;
}

void DataManager::UpdateUserState(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::UpdateUserState, Message received:" << message;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    // 195 carries the speaker and "alive" (sent as the text "true" by this
    // client, as a bool by others); 194 names the camera's operator.
    const bool microphone = data.contains(QStringLiteral("speakerUserId"));
    const QJsonValue aliveValue = data.value(QStringLiteral("alive"));
    const bool alive = aliveValue.toBool() || aliveValue.toString() == QLatin1String("true");
    const QString target = microphone && data.contains(QStringLiteral("alive"))
        ? data.value(QStringLiteral("speakerUserId")).toString()
        : data.value(QStringLiteral("operatorId")).toString();
    const bool camera = data.value(QStringLiteral("name")).toString() == QLatin1String("camera");
    const bool open = data.value(QStringLiteral("value")).toString() == QLatin1String("open");
    const bool screenShare = data.value(QStringLiteral("screenShare")).toBool();
    if (microphone)
        KeepSpeechBeforeList(target.toInt(nullptr, 10), alive);
    if (!GetUserInfoByUid(target)) {
        qCDebug(lcChannel) << "UpdateUserState not find user in UserItem and break.";
        return;
    }
    int videoChange = 0; // 1 opened, -1 closed
    bool shareChange = false; // a camera left on started or ended a share
    const UserInfoPtr user = ChangeUser(target.toInt(nullptr, 10), [&](UserInfo& record) {
        int& status = record.m_dwActionStatus;
        if (microphone) {
            status = WithSpeech(status, alive);
        } else if (camera) {
            if (open) {
                shareChange = record.m_bScreenShareStatus != screenShare
                    && (status & ActionCameraOn);
                record.m_bScreenShareStatus = screenShare; // also a share of a camera on
            }
            if (open && (status & ActionCameraOff)) {
                status = (status & ~(ActionCameraOn | ActionCameraOff)) | ActionCameraOn;
                videoChange = 1;
            } else if (!open && (status & ActionCameraOn)) {
                status = (status & ~(ActionCameraOn | ActionCameraOff)) | ActionCameraOff;
                videoChange = -1;
            }
        }
    });
    if (videoChange != 0 || shareChange)
        Report<&DataManager::CameraStatusChanged>(user, videoChange >= 0 && screenShare);
    if (user->m_dwUid == m_dwUserId) {
        SetActionStatus(user->m_dwActionStatus);
        qCDebug(lcChannel) << "UpdateUserState  for self ";
    }
    Report<&DataManager::AuthStateChanged>(user);
}

void DataManager::OnUserStateChangeRes(const QJsonObject& message)
{
    qCDebug(lcChannel) << "OnUserStateChangeRes, msg:" << message;
    if (m_dwUserRole != RoleTeacher)
        return;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    const int operatorId = ClassroomMessage::IdFromValue(data.value(QStringLiteral("operatorId")));
    if (operatorId == m_dwUserId) {
        qDebug() << "OnUserStateChangeRes no need update state and _uuid:" << operatorId;
        return;
    }
    Report<&DataManager::UserStateChanged>(operatorId, data.value(QStringLiteral("userStatus")).toInt());
}

void DataManager::OnUserRelogin(const QJsonObject&)
{
    qDebug() << "\n into DataManager::OnUserRelogin";
    Report<&DataManager::Exit>();
    QTimer::singleShot(500, this, [this] { Report<&DataManager::ShowNotice>(NoticeEnteredElsewhere); });
    qDebug() << "exit DataManager::OnUserRelogin \n";
}

int DataManager::OnDownloadAllAvatar()
{
    DownldManager* downloads = m_pDownloads;
    for (const UserInfoPtr& user : Users()) {
        if (m_setAvatarsHandedOver.contains(user->m_dwUid))
            continue;
        m_setAvatarsHandedOver.insert(user->m_dwUid);
        DownloadElem elem;
        elem.url = user->m_strHeadUrl;
        elem.relatePath = CachePath() + m_strUserAvatarPrefix + QString::number(user->m_dwUid);
        elem.key = QString::number(user->m_dwUid);
        elem.type = DownloadTypeUserAvatar;
        if (QFileInfo::exists(user->m_strHeadPath)) {
            emit downloads->AddToFinishQueue(elem);
        } else {
            qCDebug(lcChannel) << "OnDownloadAllAvatar _strRelativePath:" << user->m_strHeadPath;
            emit downloads->download(elem);
        }
    }
    return 0;
}

// A failed avatar is asked for again at the next call, as the download
// manager then replaces the failed job.
void DataManager::OnDownloadFailed(int type, const QString& key)
{
    if (type == DownloadTypeUserAvatar)
        m_setAvatarsHandedOver.remove(key.toInt());
}

// ---- Rights, removal and push-to-talk ------------------------------------

bool DataManager::SentByLearner(const QJsonObject& message) const
{
    // Only the teaching side changes rights. The service itself and senders
    // this client does not know yet are let through.
    const int source = ClassroomMessage::IdFromValue(message.value(QStringLiteral("source")));
    const UserInfoPtr sender = source > 0 ? GetUserInfo(source) : UserInfoPtr();
    if (!sender || sender->m_dwRole <= RoleTeacher)
        return false;
    qWarning() << "a rights command from a participant without the teaching role is ignored, "
                  "source:"
               << source << ",role:" << sender->m_dwRole;
    return true;
}

void DataManager::UpdateUserPermission(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::UpdateUserPermission, Message received:" << message;
    if (message.contains(QStringLiteral("source"))
        && ClassroomMessage::IdFromValue(message.value(QStringLiteral("source"))) == m_dwUserId)
        qCDebug(lcChannel) << "这是一个自己发出的权限修改消息";
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data) || SentByLearner(message))
        return;
    QString target = data.value(QStringLiteral("userId")).toString();
    bool removal = data.contains(QStringLiteral("kickedUserId"));
    if (removal)
        target = data.value(QStringLiteral("kickedUserId")).toString();
    const Right* right = RightByName(data.value(QStringLiteral("privilege")).toString());
    if (right)
        removal = false;
    const bool enabled = data.value(QStringLiteral("enabled")).toBool(false);
    if (!GetUserInfoByUid(target)) {
        qCDebug(lcChannel) << "UpdateUserPermission not find user in UserItem and break.";
        return;
    }
    const UserInfoPtr user = ChangeUser(target.toInt(nullptr, 10), [&](UserInfo& record) {
        if (right && enabled)
            record.m_dwPermission |= right->bit;
        else if (right)
            record.m_dwPermission &= ~(right->bit | kPermissionServiceBit);
        else if (removal)
            record.m_dwPermission = 0;
    });
    const bool self = user->m_dwUid == m_dwUserId;
    if (removal && self) {
        emit SendUserLogoutMsg(kLogoutKicked);
        Report<&DataManager::Exit>();
        Report<&DataManager::ShowNotice>(NoticeRemoved);
    }
    Report<&DataManager::AuthStateChanged>(user);
    if (self) {
        SetPermission(user->m_dwPermission);
        if (right)
            ApplyOwnRight(
                right->bit, enabled, enabled ? right->grantedNotice : right->revokedNotice);
    }
}

void DataManager::ApplyOwnRight(int bit, bool enabled, int notice)
{
    Report<&DataManager::ShowNotice>(notice);
    const bool listening = m_dwUserRole == RoleAuditor || m_dwUserRole == RoleListener;
    switch (bit) {
    case PermissionMicrophone:
        if (enabled) {
            Report<&DataManager::TalkModeChanged>(kTalkModePushToTalk);
        } else {
            Report<&DataManager::MuteLocalAudio>(1);
        }
        if (listening)
            Report<&DataManager::SetClientRole2Broadcaster>(enabled);
        break;
    case PermissionWhiteboard:
        Report<&DataManager::ShowPalette>();
        break;
    default:
        break;
    }
}

void DataManager::onPushToTalkMsgRecv(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::onPushToTalkMsgRecv, message:" << message;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data) || SentByLearner(message))
        return;
    const QString target = data.value(QStringLiteral("controlledUserId")).toString();
    if (target.toInt(nullptr, 10) == m_dwUserId)
        Report<&DataManager::ButtonWithCmdPress>();
}

void DataManager::OnLocalUsrPermChange(int msgType, int op, int privilege, int userId)
{
    const QString self = QString::number(m_dwUserId);
    const QString target = QString::number(userId);
    QJsonObject data {
        { QStringLiteral("operatorId"), self },
        { QStringLiteral("roomId"), m_strRoomId.get() },
    };
    switch (msgType) {
    case MsgRemoveUser:
        data.insert(QStringLiteral("kickedUserId"), target);
        Send(ClassroomMessage::Compose(msgType, self, target, data));
        return;
    case MsgRightChange:
        if (const Right* right = RightByBit(privilege))
            data.insert(QStringLiteral("privilege"), QLatin1String(right->name));
        if (op == kRightGrant || op == kRightRevoke)
            data.insert(QStringLiteral("enabled"), op == kRightGrant);
        data.insert(QStringLiteral("userId"), target);
        break;
    case MsgPushToTalk:
        data.insert(QStringLiteral("controlledUserId"), target);
        data.insert(QStringLiteral("type"), QStringLiteral("keydown"));
        break;
    default:
        Send(ClassroomMessage::ComposeWithoutData(msgType, self, m_strRoomId));
        return;
    }
    SendToRoom(msgType, data);
}

void DataManager::OnOpenVideo(bool isVideo)
{
    if (!(m_dwPermission & PermissionCamera)) {
        qDebug() << "has none camara auth.";
        return;
    }
    // A share announces itself as one whatever the camera does: as the
    // camera's toggle it would say "close" while the camera is on, which
    // ends the share at once.
    const bool open = !isVideo || !(m_dwActionStatus & ActionCameraOn);
    SendToRoom(MsgCameraState,
        QJsonObject {
            { QStringLiteral("name"), QStringLiteral("camera") },
            { QStringLiteral("screenShare"), !isVideo },
            { QStringLiteral("value"), open ? QStringLiteral("open") : QStringLiteral("close") },
            { QStringLiteral("operatorId"), QString::number(m_dwUserId) },
            { QStringLiteral("roomId"), m_strRoomId.get() },
        });
}

// ---- Device information ----------------------------------------------------

void DataManager::OnDeviceInfoGetByRoomId(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnDeviceInfoGetByRoomId, Message received:" << message;
    ForgetDeviceInfoRequest();
    if (!message.contains(QStringLiteral("data")))
        return;
    const QJsonArray entries = message.value(QStringLiteral("data")).toArray();
    if (entries.isEmpty()) {
        qCDebug(lcChannel) << "OnDeviceInfoGetByRoomId, data is empty.";
        return;
    }
    for (const QJsonValue& value : entries)
        ApplyDeviceEntry(value.toObject());
}

// Each entry stands for itself: a key it lacks is empty, never the value of
// the entry before it (that would show one participant's address as
// another's). A participant is filled once, by the first report that names
// an operating system.
void DataManager::ApplyDeviceEntry(const QJsonObject& entry)
{
    const QString userId = entry.value(QStringLiteral("userId")).toString();
    const UserInfoPtr known = GetUserInfoByUid(userId);
    if (!known || !known->m_strDeviceSystem.isEmpty())
        return;
    const UserInfoPtr user = ChangeUser(
        known->m_dwUid, [&entry](UserInfo& record) { ReadDeviceEntry(entry, record); });
    Report<&DataManager::DeviceInfoUpdate>(user);
}

void DataManager::OnDeviceInfoGetByUid(const QJsonObject& message)
{
    // The client asks only for the whole room; a single report is logged.
    qCDebug(lcChannel) << "into DataManager::OnDeviceInfoGetByUid, Message received:" << message;
}
