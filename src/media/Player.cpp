#include "media/Player.h"

#include "app/Nexus.h"
#include "core/AppNativeProperty.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/NoticeCodes.h"
#include "core/ProfileSettings.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "media/PaneCall.h"
#include "media/PlayerItem.h"
#include "media/ScreenShare.h"
#include "platform/AvDeviceList.h"
#include "platform/EngineBridge.h"
#include "platform/RtcEngineProxy.h"
#include "platform/RtcEngineTypes.h"
#include "platform/SystemVolume.h"

#include <QDebug>

#include <utility>

namespace {

constexpr float kFullVolume = 255.0f;

// What the engine is created with for the lesson as it is now.
RtcEngineProxy::Setup EngineSetup()
{
    RtcEngineProxy::Setup setup;
    const ProfileSettings* settings = Nexus::GetSettings();
    const DataManager* dataManager = Nexus::GetDataManager();
    setup.liveRoom = settings && settings->m_dwRoomType == 1;
    if (dataManager) {
        const int role = dataManager->m_dwUserRole;
        setup.audience = (role == RoleAuditor || role == RoleListener)
            && !(dataManager->Permission() & PermissionMicrophone);
    }
    setup.logFile = AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass/Agora.log");
    return setup;
}

} // namespace

Player::Player(QWidget* parent)
    : QLabel(parent)
    , m_teacherInfo(this)
{
    connect(this, &Player::CameraStatusChanged, this, &Player::OnCameraStatusChanged);
    connect(&m_watchdog, &QTimer::timeout, this, &Player::OnAgoraObserverCalc);
    connect(this, &Player::CleanUp, this, &Player::OnCleanUp);
    connect(this, &Player::StreamPlayerNumChanged, this, &Player::UpdateLayout);
    connect(this, &Player::PlayerSizeAdjust, this, &Player::OnPlayerSizeAdjust);
    connect(this, &Player::UpdateLikeCnt, this, &Player::OnUpdateLikeCnt);
    connect(this, &Player::ShowTeacherInfo, &m_teacherInfo, &TeacherInfo::OnShowTeacherInfo);
    connect(this, &Player::HideTeacherInfo, &m_teacherInfo, &TeacherInfo::OnHideTeacherInfo);
    connect(this, &Player::MuteLocalAudio, this, &Player::OnMuteLocalAudio);
    connect(this, &Player::SetClientRole2Broadcaster, this, &Player::OnSetClientRole2Broadcaster);
    Proxy().SetSetupSource(EngineSetup);
}

Player::~Player()
{
    qDebug() << "into Player::~Player";
    Proxy().LeaveChannel();
    Proxy().ForgetReceiver(this);
    m_vWidgetMap.clear();
    m_mapVideoShown.clear();
    m_teacherInfo.OnCleanUp();
}

RtcEngineProxy& Player::Proxy()
{
    return RtcEngineProxy::Instance();
}

int Player::OwnUid() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager ? int(dataManager->m_dwUserId) : -1;
}

void Player::JoinRtcChannel()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager) {
        qDebug() << "Player::JoinRtcChannel, no lesson to join";
        return;
    }
    Proxy().ConfigWithAppId(dataManager->m_strAppId, dataManager->m_strChannelKey,
        dataManager->m_strRoomId, dataManager->m_dwUserId, this);
    Proxy().StartVideo();
    m_teacherInfo.OnShowTeacherInfo();
}

// After a loss the engine joins again by itself: the lesson's first steps
// are not taken again (they would mute the microphone the user opened).
void Player::didUserJoin(unsigned uid)
{
    qDebug() << "AGEngineEventHandler::didUserJoin uid:" << uid;
    if (int(uid) != OwnUid())
        return;
    // The device check and the device boxes read the system's device list,
    // begun on a worker as the lesson opened: a join reported before it is
    // in waits for it rather than listing on the GUI thread (a tenth of a
    // second and more with ALSA).
    AvDeviceList::System().AfterFirstList(this, [this] {
        if (Nexus::GetDataPrepPhase() != DataPrepReady) {
            qDebug() << "has leave of class and directly return";
            return;
        }
        SetMediaDown(false);
        if (std::exchange(m_bOwnJoined, true)) {
            qDebug() << "Player::didUserJoin, the media channel is back";
            return;
        }
        OnJoinAgoraSuccessed();
        emit Nexus::Instance()->GetAllUserCameraStatus();
    });
}

// Presence is the classroom channel's: a participant who leaves the lesson
// loses the tile by its logout there.
void Player::onUserOffline(unsigned uid)
{
    qDebug() << "Player::onUserOffline uid:" << uid;
}

void Player::didLocalVideoEnable()
{
    qDebug() << "didLocalVideoEnable:";
}

void Player::onFirstRemoteVideoDecoded(unsigned uid)
{
    qDebug() << "Player::onFirstRemoteVideoDecoded uid:" << uid;
}

// A refused key leaves the lesson without sound and pictures: the user is
// told, so that a refresh (which fetches a new key) can mend it. A lost
// channel is told once, however long the engine takes to join it again.
void Player::onEngineError(int code)
{
    qDebug() << "[ERROR] RTC engine error:" << code;
    if (code == RtcErrInvalidToken) {
        Nexus::Instance()->OnShowNotice(NoticeMediaKeyRefused);
    } else if (code == RtcErrConnectionLost && !m_bMediaDown) {
        SetMediaDown(true);
        Nexus::Instance()->OnShowNotice(NoticeMediaLost);
    }
}

void Player::SetMediaDown(bool down)
{
    if (std::exchange(m_bMediaDown, down) != down)
        CallPaneMember(Nexus::Pane::MenuBar, "SetMediaConnected", Q_ARG(bool, !down));
}

void Player::OnMediaKeyRenewed(const QString& channelKey)
{
    if (!Proxy().RenewChannelKey(channelKey))
        qDebug() << "Player::OnMediaKeyRenewed, no media channel takes the key";
}

void Player::onEngineWarning(int code)
{
    qDebug() << "RTC engine warning:" << code;
}

void Player::onUserEnableVideo(bool enabled, unsigned uid)
{
    qDebug() << "Player::onUserEnableVideo uid:" << uid << enabled;
}

void Player::onUserMuteVideo(bool muted, unsigned uid)
{
    qDebug() << "Player::onUserMuteVideo uid:" << uid << muted;
}

void Player::OnJoinAgoraSuccessed()
{
    DataManager* dataManager = Nexus::GetDataManager();
    ProfileSettings* settings = Nexus::GetSettings();
    if (Nexus::IsLobbyPhase() || !dataManager || !settings)
        return;
    if (!settings->m_bRecording) {
        if (settings->m_strLastRecordChannel.get() == dataManager->m_strRoomId.get()) {
            CallPaneMember(Nexus::Pane::MenuBar, "BeginRecord");
            qDebug() << "into Player::OnJoinAgoraSuccessed, and begin new record";
        } else {
            settings->m_strLastRecordChannel = QString();
        }
    }
    // The guide is the first walk through the window: it comes first.
    CallPaneMember(Nexus::Pane::MainWindow, "OnRenderUserGuide");
    CallPaneMember(Nexus::Pane::MainWindow, "OfferDeviceCheck");
    CallPaneMember(Nexus::Pane::MenuBar, "ApplyMicrophone");
    CallPaneMember(Nexus::Pane::MenuBar, "UpdateVolumInfo");
    CallPaneMember(Nexus::Pane::MenuBar, "OnDeviceManagerEnum");
    const QString roomId = dataManager->m_strRoomId;
    const int userId = dataManager->m_dwUserId;
    QTimer::singleShot(Timings::Instance().deviceReportDelayMs.load(), this, [roomId, userId] {
        if (DownldManager* downloads = Nexus::GetDownldManager())
            emit downloads->DeviceInfoReport(roomId, userId);
    });
}

void Player::OnMuteLocalAudio(int flag)
{
    if (Proxy().MuteLocalAudioStream(flag != 0))
        qDebug() << " OnMuteLocalAudio   success ";
    else
        qDebug() << "[ERROR]OnMuteLocalAudio   error ,_ret：" << 0;
}

void Player::OnSetClientRole2Broadcaster(bool flag)
{
    const ProfileSettings* settings = Nexus::GetSettings();
    if (!settings || settings->m_dwRoomType != 1)
        return;
    if (Proxy().SetClientRole(flag))
        qDebug() << "[DEBUG]SetClientRole2Broadcaster SetClientRole finished";
    else
        qDebug() << "[ERROR]SetClientRole2Broadcaster  SetClientRole error "
                 << ",_ret:" << 0;
}

void Player::SetPlayerOutVolume(int volume)
{
    SystemVolume::Instance().SetOutputVolume(float(volume) / kFullVolume);
}

void Player::SetPlayerInVolume(int volume)
{
    qDebug() << "设置 录音音量 volume =" << volume;
    SystemVolume::Instance().SetInputVolume(float(volume) / kFullVolume);
}

int Player::GetPlayerOutVolume()
{
    const float volume = SystemVolume::Instance().OutputVolume();
    const int value = int(volume * kFullVolume);
    qDebug() << "get output volume =" << volume << "value =" << value;
    return value;
}

int Player::GetPlayerInVolume()
{
    const float volume = SystemVolume::Instance().InputVolume();
    const int value = int(volume * kFullVolume);
    qDebug() << "get input volume =" << volume << "value =" << value;
    return value;
}

void Player::OnScreenShare(int view, bool openAudio, bool smoothVideo)
{
    m_bCameraBeforeShare = m_vWidgetMap.contains(OwnUid());
    Proxy().StartScreenShare(view, openAudio, smoothVideo);
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->OpenVideo(false);
}

bool Player::StopScreenShareIfRunning()
{
    ScreenShare* picker = ScreenShare::Current();
    if (!picker)
        return false;
    const bool sharing = picker->IsSharing();
    picker->SetSharing(false);
    Proxy().StopScreenCapture();
    picker->deleteLater();
    return sharing;
}

// The share and the camera are one state in the room: the camera turned
// off ends the share; one that was on before is told to the room again,
// unless its right went meanwhile.
void Player::OwnCameraOff()
{
    Proxy().EnableLocalVideo(false);
    DataManager* dataManager = Nexus::GetDataManager();
    if (StopScreenShareIfRunning() && std::exchange(m_bCameraBeforeShare, false) && dataManager
        && (dataManager->Permission() & PermissionCamera))
        emit dataManager->LocalCameraStatusNofity(1);
}

void Player::DisableLoopbackRecording() { }

void Player::InitPlayer()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    qDebug() << "into  :Player:InitPlayerf,,appId:"
             << (dataManager ? dataManager->m_strAppId.get() : QString());
    qDebug() << "exit Player::InitPlayer";
}

void Player::OnStopCreenShare()
{
    StopScreenShareIfRunning();
}

void Player::StartAudioMixing(const QString& path)
{
    MacStartAudioMixing(path.toStdString(), false, false, 1);
}

void Player::StopAudioMixing()
{
    MacStopAudioMixing();
}

void Player::PauseAudioMixing()
{
    MacPauseAudioMixing();
}

void Player::ResumeAudioMixing()
{
    MacResumeAudioMixing();
}

void Player::AdjustAudioMixingVolume(int volume)
{
    MacAdjustAudioMixingVolume(volume);
}

int Player::GetAudioMixingDuration()
{
    return MacGetAudioMixingDuration();
}

int Player::GetAudioMixingCurrentPosition()
{
    return MacGetAudioMixingCurrentPosition();
}

void Player::SetAudioMixingPosition(int position)
{
    MacSetAudioMixingPosition(position);
}

void Player::OnUpdateLikeCnt()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!m_teacherInfo.isHidden() && dataManager)
        m_teacherInfo.SetLikeCount(dataManager->m_dwLikeCount);
    CallPaneMember(Nexus::Pane::ChatWidget, "UpdateCSS4BtnLike");
    if (!dataManager)
        return;
    for (auto it = m_vWidgetMap.cbegin(); it != m_vWidgetMap.cend(); ++it) {
        const UserInfoPtr user = dataManager->GetUserInfoByUid(QString::number(it.key()));
        if (user && user->m_dwRole == RoleTeacher)
            it.value()->UpdateLikeCnt();
    }
}

void Player::OnTeacherAvatarDownloaded()
{
    m_teacherInfo.OnDownloadFinished();
}

void Player::OnCleanUp()
{
    StopScreenShareIfRunning();
    Proxy().LeaveChannel();
    DataManager* dataManager = Nexus::GetDataManager();
    const int own = OwnUid();
    for (auto it = m_vWidgetMap.cbegin(); it != m_vWidgetMap.cend(); ++it) {
        if (it.key() == own && dataManager)
            emit dataManager->LocalCameraStatusNofity(2);
        delete it.value();
    }
    Proxy().LastFrames().Clear();
    m_vWidgetMap.clear();
    m_mapVideoShown.clear();
    // The tiles went with the lesson: nothing is laid out for them outside
    // the classroom (the teacher panel would show the lesson's avatar,
    // whose file is gone), and the next lesson starts from none.
    m_watchdog.stop();
    m_dwCurStreamPlayerNum = 0;
    m_dwLastLayoutTiles = 0;
    m_bOwnJoined = false;
    SetMediaDown(false);
    m_teacherInfo.OnCleanUp();
}
