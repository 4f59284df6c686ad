#include "platform/LocalRtcEngine.h"

#include "core/PrivateFiles.h"
#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"
#include "platform/RtcEngineEvents.h"

#include <QAudioDeviceInfo>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

namespace {

// Result codes, as real engines give them.
constexpr int kErrInvalidArgument = -2;
constexpr int kErrNotReady = -3;
constexpr int kErrNotSupported = -4;
constexpr int kErrNotInitialized = -7;
constexpr int kErrJoinRefused = -17;
constexpr int kErrCannotWrite = -1;

// A shared window is sent at most this large.
constexpr QSize kMaxShareSize(1280, 720);

int SampleRateFor(int quality)
{
    switch (quality) {
    case 0:
        return 16000;
    case 1:
        return 32000;
    default:
        return 44100;
    }
}

const AvDeviceList::Snapshot& SystemDevices()
{
    return AvDeviceList::System().CurrentOrListNow();
}

// The engine's kinds as the device list keeps them.
int ListKind(int type)
{
    switch (type) {
    case RtcEngineDevice::Microphone:
        return AvDeviceSource::Microphone;
    case RtcEngineDevice::Speaker:
        return AvDeviceSource::Speaker;
    default:
        return AvDeviceSource::Camera;
    }
}

bool Lists(const QList<RtcEngineDevice>& devices, const QString& id)
{
    for (const RtcEngineDevice& device : devices) {
        if (device.id == id)
            return true;
    }
    return false;
}

} // namespace

LocalRtcEngine::LocalRtcEngine()
    : m_pChannel(new LocalMediaChannel(&m_router))
    , m_strMeetingFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
          + QStringLiteral("/nvclass-media"))
{
    m_videoThread.setObjectName(QStringLiteral("RTC video"));
    m_pChannel->moveToThread(&m_videoThread);
    ConnectChannel();
    connect(&m_captureTimer, &QTimer::timeout, this, &LocalRtcEngine::CaptureWindow);
}

LocalRtcEngine::~LocalRtcEngine()
{
    Release();
    delete m_pChannel; // its thread has ended
}

void LocalRtcEngine::SetMeetingFolder(const QString& folder)
{
    m_strMeetingFolder = folder;
}

template <typename Work> void LocalRtcEngine::OnVideoThread(Work work)
{
    QMetaObject::invokeMethod(m_pChannel, work, Qt::QueuedConnection);
}

// Reports of a join that is over (a leave, or a newer join, came since)
// are dropped.
void LocalRtcEngine::ConnectChannel()
{
    connect(m_pChannel, &LocalMediaChannel::Joined, this,
        [this](quint64 session, const QString& channel, qint64 uid, int elapsed) {
            Log(QStringLiteral("joined %1 as %2").arg(channel).arg(uid));
            if (m_pEvents && session == m_dwSession)
                m_pEvents->OnJoinChannelSuccess(channel, uid, elapsed);
        });
    connect(m_pChannel, &LocalMediaChannel::JoinFailed, this,
        [this](quint64 session, const QString& reason) {
            qWarning() << "Local RTC engine: the join failed:" << reason;
            Log(QStringLiteral("join failed: ") + reason);
            if (m_pEvents && session == m_dwSession) {
                m_bJoined = false;
                m_pEvents->OnEngineError(kErrJoinRefused);
            }
        });
    connect(m_pChannel, &LocalMediaChannel::PeerJoined, this,
        [this](quint64 session, qint64 uid, int elapsed) {
            Log(QStringLiteral("%1 joined").arg(uid));
            if (m_pEvents && session == m_dwSession)
                m_pEvents->OnRemoteUserJoined(uid, elapsed);
        });
    connect(m_pChannel, &LocalMediaChannel::PeerLeft, this, [this](quint64 session, qint64 uid) {
        Log(QStringLiteral("%1 left").arg(uid));
        if (m_pEvents && session == m_dwSession)
            m_pEvents->OnRemoteUserOffline(uid, 0);
    });
    connect(m_pChannel, &LocalMediaChannel::PeerVideo, this,
        [this](quint64 session, qint64 uid, bool on) {
            if (m_pEvents && session == m_dwSession)
                m_pEvents->OnRemoteVideoEnabled(on, uid);
        });
    connect(m_pChannel, &LocalMediaChannel::FirstRemoteFrame, this,
        [this](quint64 session, qint64 uid, const QSize& size, int elapsed) {
            if (m_pEvents && session == m_dwSession)
                m_pEvents->OnFirstRemoteVideoDecoded(uid, size, elapsed);
        });
    connect(m_pChannel, &LocalMediaChannel::FirstLocalFrame, this,
        [this](quint64, const QSize& size, int elapsed) {
            if (m_pEvents)
                m_pEvents->OnFirstLocalVideoFrame(size, elapsed);
        });
}

QString LocalRtcEngine::Version()
{
    return QStringLiteral("local 1.0");
}

int LocalRtcEngine::Create(const QString& appId, RtcEngineEvents* events)
{
    Release();
    if (!m_videoThread.isRunning())
        m_videoThread.start();
    m_pEvents = events;
    m_bVideoEnabled = false;
    m_bLocalVideo = true;
    m_bPreview = false;
    m_dwProfile = RtcProfileCommunication;
    m_dwRole = RtcRoleBroadcaster;
    m_config = RtcVideoEncoderConfig();
    qDebug() << "Local RTC engine created for" << appId;
    return 0;
}

// Leaves and forgets the receiver: nothing is reported from here on. The
// video thread ends once everything posted to it has run and the camera
// has stopped.
void LocalRtcEngine::Release()
{
    if (!m_pEvents)
        return;
    LeaveChannel();
    StopScreenCapture();
    m_router.Clear();
    m_pEvents = nullptr;
    m_bPreview = false;
    QMetaObject::invokeMethod(
        m_pChannel, [channel = m_pChannel] { channel->SetVideoState(LocalVideoState()); },
        Qt::BlockingQueuedConnection);
    m_videoThread.quit();
    m_videoThread.wait();
    m_logFile.close();
}

int LocalRtcEngine::SetChannelProfile(int profile)
{
    if (profile != RtcProfileCommunication && profile != RtcProfileLiveBroadcasting)
        return kErrInvalidArgument;
    m_dwProfile = profile;
    ApplyVideoState();
    return 0;
}

int LocalRtcEngine::SetClientRole(int role)
{
    if (role != RtcRoleBroadcaster && role != RtcRoleAudience)
        return kErrInvalidArgument;
    m_dwRole = role;
    ApplyVideoState();
    return 0;
}

int LocalRtcEngine::SetVideoEncoderConfiguration(const RtcVideoEncoderConfig& config)
{
    if (config.dimensions.isEmpty() || config.frameRate <= 0)
        return kErrInvalidArgument;
    m_config = config;
    ApplyVideoState();
    return 0;
}

// Volume reports, the web interoperability and a second, smaller stream
// mean nothing between engines of one machine.
int LocalRtcEngine::EnableAudioVolumeIndication(int, int, bool)
{
    return 0;
}

int LocalRtcEngine::EnableWebSdkInteroperability(bool)
{
    return 0;
}

int LocalRtcEngine::EnableDualStreamMode(bool)
{
    return 0;
}

int LocalRtcEngine::EnableVideo()
{
    m_bVideoEnabled = true;
    ApplyVideoState();
    return 0;
}

// The local engine carries no sound between participants: the microphone
// and the computer's sound have nothing to switch.
int LocalRtcEngine::EnableAudio()
{
    return 0;
}

int LocalRtcEngine::SetLogFile(const QString& path)
{
    m_logFile.close();
    if (path.isEmpty())
        return kErrInvalidArgument;
    m_logFile.setFileName(path);
    if (!PrivateFiles::OpenForWriting(
            m_logFile, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qWarning() << "Local RTC engine: cannot write its log" << path;
        return kErrCannotWrite;
    }
    return 0;
}

void LocalRtcEngine::Log(const QString& line)
{
    if (!m_logFile.isOpen())
        return;
    m_logFile.write(
        QStringLiteral("%1  %2\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), line)
            .toUtf8());
    m_logFile.flush();
}

int LocalRtcEngine::EnableLocalVideo(bool enabled)
{
    m_bLocalVideo = enabled;
    ApplyVideoState();
    return 0;
}

// No sound is carried: muted is what the microphone always is here.
int LocalRtcEngine::MuteLocalAudioStream(bool mute)
{
    return mute ? 0 : kErrNotSupported;
}

int LocalRtcEngine::JoinChannel(const QString&, const QString& channel, qint64 uid)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    if (channel.isEmpty() || uid < 0)
        return kErrInvalidArgument;
    if (m_bJoined)
        return kErrJoinRefused;
    m_bJoined = true;
    const quint64 session = ++m_dwSession;
    // The channel's name comes from the service: the folder is named by
    // its digest, never by the name itself.
    const QString folder = m_strMeetingFolder + QLatin1Char('/')
        + QString::fromLatin1(
            QCryptographicHash::hash(channel.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    OnVideoThread([channel = m_pChannel, folder, name = channel, uid, session] {
        channel->Join(folder, name, uid, session);
    });
    ApplyVideoState();
    return 0;
}

// Engines on one machine meet without a key, and their channel is never
// lost: a new key changes nothing.
int LocalRtcEngine::RenewToken(const QString&)
{
    return m_bJoined ? 0 : kErrNotReady;
}

int LocalRtcEngine::LeaveChannel()
{
    if (!m_bJoined)
        return 0;
    m_bJoined = false;
    ++m_dwSession;
    OnVideoThread([channel = m_pChannel] { channel->Leave(); });
    ApplyVideoState();
    Log(QStringLiteral("left"));
    return 0;
}

int LocalRtcEngine::RegisterVideoFrameObserver(RtcVideoFrameObserver* observer)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    m_router.SetObserver(observer);
    return 0;
}

int LocalRtcEngine::SetupLocalVideo(const RtcVideoCanvas& canvas)
{
    m_router.SetLocalView(canvas.view);
    return 0;
}

int LocalRtcEngine::SetupRemoteVideo(const RtcVideoCanvas& canvas)
{
    m_router.SetRemoteView(canvas.uid, canvas.view);
    return 0;
}

int LocalRtcEngine::StartPreview()
{
    m_bPreview = true;
    ApplyVideoState();
    return 0;
}

int LocalRtcEngine::StopPreview()
{
    m_bPreview = false;
    ApplyVideoState();
    return 0;
}

int LocalRtcEngine::MuteRemoteVideoStream(qint64 uid, bool mute)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    m_router.SetMuted(uid, mute);
    return 0;
}

// The camera's frames are made while they are shown or sent; a shared
// window takes the camera's place in the channel.
void LocalRtcEngine::ApplyVideoState()
{
    const bool camera = m_pEvents && m_bVideoEnabled && m_bLocalVideo && m_dwSharedWindow == 0;
    const bool audience = m_dwProfile == RtcProfileLiveBroadcasting && m_dwRole == RtcRoleAudience;
    LocalVideoState state;
    state.send = m_bJoined && !audience && (camera || m_dwSharedWindow != 0);
    state.preview = camera && m_bPreview;
    state.capture = camera && (state.preview || state.send);
    state.size = m_config.dimensions;
    state.frameRate = m_config.frameRate;
    OnVideoThread([channel = m_pChannel, state] { channel->SetVideoState(state); });
}

int LocalRtcEngine::StartScreenCaptureByWindowId(
    qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    if (windowId <= 0)
        return kErrInvalidArgument;
    if (!QGuiApplication::primaryScreen())
        return kErrNotReady;
    m_dwSharedWindow = windowId;
    m_shareRegion = region;
    m_captureTimer.start(1000 / (params.frameRate > 0 ? params.frameRate : 15));
    ApplyVideoState();
    Log(QStringLiteral("sharing window %1").arg(windowId));
    return 0;
}

void LocalRtcEngine::CaptureWindow()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QImage frame = screen->grabWindow(WId(m_dwSharedWindow)).toImage();
    if (frame.isNull())
        return;
    if (m_shareRegion.isValid())
        frame = frame.copy(m_shareRegion);
    if (frame.width() > kMaxShareSize.width() || frame.height() > kMaxShareSize.height())
        frame = frame.scaled(kMaxShareSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    OnVideoThread([channel = m_pChannel, frame] { channel->SendOwnFrame(frame); });
}

// The window goes as captured, uncompressed: there is no choice to make.
int LocalRtcEngine::SetScreenCaptureContentHint(int hint)
{
    if (hint < RtcContentHintNone || hint > RtcContentHintDetails)
        return kErrInvalidArgument;
    return hint == RtcContentHintNone ? 0 : kErrNotSupported;
}

int LocalRtcEngine::StopScreenCapture()
{
    if (m_dwSharedWindow == 0)
        return 0;
    m_captureTimer.stop();
    m_dwSharedWindow = 0;
    ApplyVideoState();
    Log(QStringLiteral("sharing stopped"));
    return 0;
}

// No sound is carried, the computer's neither.
int LocalRtcEngine::EnableLoopbackRecording(bool enabled, const QString&)
{
    return enabled ? kErrNotSupported : 0;
}

int LocalRtcEngine::StartAudioRecording(const QString& path, int quality)
{
    return m_recorder.Start(path, AudioDevice(RtcEngineDevice::Microphone), SampleRateFor(quality));
}

void LocalRtcEngine::StopAudioRecording()
{
    m_recorder.Stop();
}

// Nothing is carried to the other participants by this engine: mixing
// plays the file here only, whatever `loopback` and `replace` say.
int LocalRtcEngine::StartAudioMixing(const QString& path, bool, bool, int cycle)
{
    return m_mixer.Start(path, AudioDevice(RtcEngineDevice::Speaker), cycle == 0 ? 1 : cycle);
}

int LocalRtcEngine::StopAudioMixing()
{
    m_mixer.Stop();
    return 0;
}

int LocalRtcEngine::PauseAudioMixing()
{
    m_mixer.Pause();
    return 0;
}

int LocalRtcEngine::ResumeAudioMixing()
{
    m_mixer.Resume();
    return 0;
}

int LocalRtcEngine::AdjustAudioMixingVolume(int volume)
{
    if (volume < 0 || volume > 100)
        return kErrInvalidArgument;
    m_mixer.SetVolume(volume);
    return 0;
}

int LocalRtcEngine::AudioMixingDuration()
{
    return m_mixer.DurationMs();
}

int LocalRtcEngine::AudioMixingPosition()
{
    return m_mixer.PositionMs();
}

int LocalRtcEngine::SetAudioMixingPosition(int position)
{
    m_mixer.Seek(position);
    return 0;
}

// The devices are read from the shared device list, listed again whenever
// the device check or the device dialog asks: the dialog, the device check
// and the engines know the same devices, none where the system has none.
int LocalRtcEngine::MonitorDeviceChange(bool)
{
    return 0;
}

QList<RtcEngineDevice> LocalRtcEngine::Devices(int type)
{
    if (type != RtcEngineDevice::Microphone && type != RtcEngineDevice::Speaker
        && type != RtcEngineDevice::Camera)
        return {};
    QList<RtcEngineDevice> devices;
    for (const AvDevice& device : SystemDevices().devices[ListKind(type)])
        devices.append({ devices.size(), type, device.id, device.text });
    return devices;
}

QString LocalRtcEngine::DeviceInUse(int type)
{
    const QList<RtcEngineDevice> devices = Devices(type);
    const QString selected = m_mapSelected.value(type);
    if (!selected.isEmpty() && Lists(devices, selected))
        return selected;
    QString fallback;
    if (type != RtcEngineDevice::Camera)
        fallback = SystemDevices().defaults[ListKind(type)].id;
    if (!fallback.isEmpty() && Lists(devices, fallback))
        return fallback;
    return devices.isEmpty() ? QString() : devices.first().id;
}

int LocalRtcEngine::SelectDevice(int type, const QString& id)
{
    if (!Lists(Devices(type), id))
        return kErrInvalidArgument;
    m_mapSelected.insert(type, id);
    return 0;
}

QAudioDeviceInfo LocalRtcEngine::AudioDevice(int type)
{
    const AvDeviceList::Snapshot& listed = SystemDevices();
    const int kind = ListKind(type);
    const QString id = DeviceInUse(type);
    for (const AvDevice& device : listed.devices[kind]) {
        if (device.id == id)
            return device.record.value<QAudioDeviceInfo>();
    }
    return listed.defaults[kind].record.value<QAudioDeviceInfo>();
}
