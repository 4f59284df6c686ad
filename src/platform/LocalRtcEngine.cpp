#include "platform/LocalRtcEngine.h"

#include "platform/RtcEngineEvents.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

namespace {

// A shared window is sent at most this large.
constexpr QSize kMaxShareSize(1280, 720);

} // namespace

LocalRtcEngine::LocalRtcEngine()
    : m_pChannel(new LocalMediaChannel(&Router()))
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
            if (Events() && session == m_dwSession)
                Events()->OnJoinChannelSuccess(channel, uid, elapsed);
        });
    connect(m_pChannel, &LocalMediaChannel::JoinFailed, this,
        [this](quint64 session, const QString& reason) {
            qWarning() << "Local RTC engine: the join failed:" << reason;
            Log(QStringLiteral("join failed: ") + reason);
            if (Events() && session == m_dwSession) {
                m_bJoined = false;
                Events()->OnEngineError(kErrJoinRefused);
            }
        });
    connect(m_pChannel, &LocalMediaChannel::PeerJoined, this,
        [this](quint64 session, qint64 uid, int elapsed) {
            Log(QStringLiteral("%1 joined").arg(uid));
            if (Events() && session == m_dwSession)
                Events()->OnRemoteUserJoined(uid, elapsed);
        });
    connect(m_pChannel, &LocalMediaChannel::PeerLeft, this, [this](quint64 session, qint64 uid) {
        Log(QStringLiteral("%1 left").arg(uid));
        if (Events() && session == m_dwSession)
            Events()->OnRemoteUserOffline(uid, 0);
    });
    connect(m_pChannel, &LocalMediaChannel::PeerVideo, this,
        [this](quint64 session, qint64 uid, bool on) {
            if (Events() && session == m_dwSession)
                Events()->OnRemoteVideoEnabled(on, uid);
        });
    connect(m_pChannel, &LocalMediaChannel::FirstRemoteFrame, this,
        [this](quint64 session, qint64 uid, const QSize& size, int elapsed) {
            if (Events() && session == m_dwSession)
                Events()->OnFirstRemoteVideoDecoded(uid, size, elapsed);
        });
    connect(m_pChannel, &LocalMediaChannel::FirstLocalFrame, this,
        [this](quint64, const QSize& size, int elapsed) {
            if (Events())
                Events()->OnFirstLocalVideoFrame(size, elapsed);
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
    Begin(events);
    qDebug() << "Local RTC engine created for" << appId;
    return 0;
}

// Leaves and forgets the receiver: nothing is reported from here on. The
// video thread ends once everything posted to it has run and the camera
// has stopped.
void LocalRtcEngine::Release()
{
    if (!Events())
        return;
    LeaveChannel();
    StopScreenCapture();
    Router().Clear();
    ForgetEvents();
    DropPreview();
    QMetaObject::invokeMethod(
        m_pChannel, [channel = m_pChannel] { channel->SetVideoState(LocalVideoState()); },
        Qt::BlockingQueuedConnection);
    m_videoThread.quit();
    m_videoThread.wait();
    CloseLog();
}

// No sound is carried: muted is what the microphone always is here.
int LocalRtcEngine::MuteLocalAudioStream(bool mute)
{
    return mute ? 0 : kErrNotSupported;
}

int LocalRtcEngine::JoinChannel(const QString&, const QString& channel, qint64 uid)
{
    if (!Events())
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
    ApplySending();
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
    ApplySending();
    Log(QStringLiteral("left"));
    return 0;
}

// The camera's frames are made while they are shown or sent; a shared
// window takes the camera's place in the channel and in the own view.
void LocalRtcEngine::ApplySending()
{
    const bool video = Events() && CameraWanted();
    const bool camera = video && m_dwSharedWindow == 0;
    LocalVideoState state;
    state.send = m_bJoined && !IsAudience() && (camera || m_dwSharedWindow != 0);
    state.preview = video && PreviewWanted();
    state.capture = camera && (state.preview || state.send);
    state.size = EncoderConfig().dimensions;
    state.frameRate = EncoderConfig().frameRate;
    OnVideoThread([channel = m_pChannel, state] { channel->SetVideoState(state); });
}

// An audience sends nothing.
void LocalRtcEngine::ApplyRole()
{
    ApplySending();
}

// The camera is made at the new size and rate at once.
void LocalRtcEngine::ApplyEncoder()
{
    ApplySending();
}

int LocalRtcEngine::StartScreenCaptureByWindowId(
    qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params)
{
    if (!Events())
        return kErrNotInitialized;
    if (windowId <= 0)
        return kErrInvalidArgument;
    if (!QGuiApplication::primaryScreen())
        return kErrNotReady;
    m_dwSharedWindow = windowId;
    m_shareRegion = region;
    m_captureTimer.start(1000 / (params.frameRate > 0 ? params.frameRate : 15));
    ApplySending();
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
    ApplySending();
    Log(QStringLiteral("sharing stopped"));
    return 0;
}

// No sound is carried, the computer's neither.
int LocalRtcEngine::EnableLoopbackRecording(bool enabled, const QString&)
{
    return enabled ? kErrNotSupported : 0;
}

// Nothing is carried to the other participants by this engine: mixing
// plays the file here only, whatever `loopback` and `replace` say.
int LocalRtcEngine::StartAudioMixing(const QString& path, bool, bool, int cycle)
{
    return Mixer().Start(path, AudioDevice(RtcEngineDevice::Speaker), cycle == 0 ? 1 : cycle);
}

int LocalRtcEngine::StopAudioMixing()
{
    Mixer().Stop();
    return 0;
}
