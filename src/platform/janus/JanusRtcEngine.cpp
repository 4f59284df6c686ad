#include "platform/janus/JanusRtcEngine.h"

#include "platform/RtcEngineEvents.h"
#include "platform/janus/JanusSession.h"
#include "platform/janus/WebRtcLink.h"
#include "platform/janus/WebRtcTypes.h"

#include <QAudioDeviceInfo>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

constexpr int kErrInvalidArgument = -2;
constexpr int kErrNotSupported = -4;
constexpr int kErrNotInitialized = -7;
constexpr int kErrJoinRefused = -17;
// The media server's refusals of a key.
constexpr int kServerUnauthorized = 403;
constexpr int kRoomUnauthorized = 433;
// The pipeline could not be built or started.
constexpr int kErrNoMedia = -1;

QString Quoted(QString text)
{
    return QLatin1Char('"') + text.remove(QLatin1Char('"')).remove(QLatin1Char('\\'))
        + QLatin1Char('"');
}

// The server names participants by text ids; ours are the user ids.
qint64 FeedUid(const QJsonValue& id)
{
    return id.toVariant().toString().toLongLong();
}

QJsonObject Sdp(const QString& type, const QString& sdp)
{
    return { { QStringLiteral("type"), type }, { QStringLiteral("sdp"), sdp } };
}

} // namespace

JanusRtcEngine::JanusRtcEngine()
{
    gst_init_check(nullptr, nullptr, nullptr);
}

JanusRtcEngine::~JanusRtcEngine()
{
    Release();
}

bool JanusRtcEngine::Serves(const QString& appId)
{
    const QUrl url(appId);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("ws") || url.scheme() == QLatin1String("wss"));
}

bool JanusRtcEngine::Available()
{
    static const bool available = gst_init_check(nullptr, nullptr, nullptr) && WebRtcTypesMatch();
    return available;
}

void JanusRtcEngine::SetOptions(const Options& options)
{
    m_options = options;
}

float JanusRtcEngine::RemoteAudioLevel(qint64 uid) const
{
    const Feed feed = m_mapFeeds.value(uid);
    return feed.link ? feed.link->AudioLevel() : 0;
}

quint64 JanusRtcEngine::RemoteAudioBuffers(qint64 uid) const
{
    const Feed feed = m_mapFeeds.value(uid);
    return feed.link ? feed.link->AudioBuffers() : 0;
}

QString JanusRtcEngine::Version()
{
    return QStringLiteral("janus-webrtc 1.0 (GStreamer %1)")
        .arg(QString::fromUtf8(gst_version_string()));
}

int JanusRtcEngine::Create(const QString& appId, RtcEngineEvents* events)
{
    Release();
    if (!Serves(appId))
        return kErrInvalidArgument;
    if (!Available()) {
        qWarning() << "Media engine: GStreamer's WebRTC element is missing or unknown";
        return kErrNotInitialized;
    }
    m_strServer = appId;
    m_pEvents = events;
    m_bVideoEnabled = false;
    m_bLocalVideo = true;
    m_bAudioMuted = false;
    m_dwProfile = RtcProfileCommunication;
    m_dwRole = RtcRoleBroadcaster;
    m_config = RtcVideoEncoderConfig();
    return 0;
}

void JanusRtcEngine::Release()
{
    if (!m_pEvents)
        return;
    LeaveChannel();
    m_router.Clear();
    m_pEvents = nullptr;
}

int JanusRtcEngine::SetChannelProfile(int profile)
{
    if (profile != RtcProfileCommunication && profile != RtcProfileLiveBroadcasting)
        return kErrInvalidArgument;
    m_dwProfile = profile;
    ApplyPublishing();
    return 0;
}

int JanusRtcEngine::SetClientRole(int role)
{
    if (role != RtcRoleBroadcaster && role != RtcRoleAudience)
        return kErrInvalidArgument;
    m_dwRole = role;
    ApplyPublishing();
    return 0;
}

int JanusRtcEngine::SetVideoEncoderConfiguration(const RtcVideoEncoderConfig& config)
{
    if (config.dimensions.isEmpty() || config.frameRate <= 0)
        return kErrInvalidArgument;
    m_config = config; // taken by the next join
    return 0;
}

// Volume reports, web interoperability and a second, smaller stream are not
// offered by this engine; asking for them is harmless.
int JanusRtcEngine::EnableAudioVolumeIndication(int, int, bool)
{
    return 0;
}

int JanusRtcEngine::EnableWebSdkInteroperability(bool)
{
    return 0;
}

int JanusRtcEngine::EnableDualStreamMode(bool)
{
    return 0;
}

int JanusRtcEngine::EnableVideo()
{
    m_bVideoEnabled = true;
    ApplySending();
    return 0;
}

int JanusRtcEngine::EnableAudio()
{
    return 0;
}

int JanusRtcEngine::SetLogFile(const QString& path)
{
    return m_local.SetLogFile(path);
}

int JanusRtcEngine::EnableLocalVideo(bool enabled)
{
    m_bLocalVideo = enabled;
    ApplySending();
    return 0;
}

int JanusRtcEngine::MuteLocalAudioStream(bool mute)
{
    m_bAudioMuted = mute;
    ApplySending();
    return 0;
}

// The streams are encoded all the time; a switched-off one stops in front
// of its encoder, so that switching it on again is immediate.
void JanusRtcEngine::ApplySending()
{
    if (!m_pPipeline)
        return;
    m_pPipeline->SendVideo(m_bVideoEnabled && m_bLocalVideo);
    m_pPipeline->SendAudio(!m_bAudioMuted);
}

int JanusRtcEngine::JoinChannel(const QString& token, const QString& channel, qint64 uid)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    if (channel.isEmpty() || uid < 0)
        return kErrInvalidArgument;
    if (m_bJoined)
        return kErrJoinRefused;
    const int split = token.indexOf(QLatin1Char('|'));
    const QString sessionToken = split < 0 ? token : token.left(split);
    m_strRoomToken = split < 0 ? token : token.mid(split + 1);
    m_strChannel = channel;
    m_dwUid = uid;
    if (!StartPipeline())
        return kErrNoMedia;
    m_bJoined = true;
    ++m_dwChannelSession;
    m_joinTime.start();
    m_pSession = new JanusSession(this);
    m_pSession->SetKeepAliveInterval(m_options.keepAliveMs);
    connect(m_pSession, &JanusSession::Opened, this, &JanusRtcEngine::OnSessionOpened);
    connect(m_pSession, &JanusSession::Failed, this, &JanusRtcEngine::Fail);
    connect(m_pSession, &JanusSession::PluginEvent, this,
        [this](qint64 handle, const QJsonObject& data, const QJsonObject&) {
            OnPluginEvent(handle, data);
        });
    m_pSession->Open(QUrl(m_strServer), sessionToken);
    return 0;
}

bool JanusRtcEngine::StartPipeline()
{
    MediaPipeline::Format format;
    format.size = m_config.dimensions;
    format.frameRate = m_config.frameRate;
    if (m_config.bitrate > 0)
        format.videoBitrate = m_config.bitrate * 1000;
    m_pPipeline = std::make_unique<MediaPipeline>(format, [this](const QImage& frame) {
        if (m_router.DeliverLocal(frame)) {
            const QSize size = frame.size();
            Later([this, size] {
                m_pEvents->OnFirstLocalVideoFrame(size, int(m_joinTime.elapsed()));
            });
        }
    });
    ApplySending();
    if (m_pPipeline->SetVideoSource(VideoSource()) && m_pPipeline->SetAudioSource(AudioSource())
        && m_pPipeline->Start())
        return true;
    qWarning() << "Media engine: the camera and microphone pipeline does not start";
    m_pPipeline.reset();
    return false;
}

// Without a camera the others see a moving test picture; without a
// microphone they hear silence.
QString JanusRtcEngine::VideoSource()
{
    if (!m_options.videoSource.isEmpty())
        return m_options.videoSource;
    const QString camera = m_local.DeviceInUse(RtcEngineDevice::Camera);
    if (camera.startsWith(QLatin1String("/dev/")))
        return QStringLiteral("v4l2src device=") + Quoted(camera);
    return QStringLiteral("videotestsrc is-live=true pattern=ball");
}

QString JanusRtcEngine::AudioSource()
{
    if (!m_options.audioSource.isEmpty())
        return m_options.audioSource;
    if (QAudioDeviceInfo::availableDevices(QAudio::AudioInput).isEmpty())
        return QStringLiteral("audiotestsrc is-live=true wave=silence");
    return QStringLiteral("pulsesrc device=")
        + Quoted(m_local.DeviceInUse(RtcEngineDevice::Microphone));
}

void JanusRtcEngine::Later(std::function<void()> work)
{
    const quint64 session = m_dwChannelSession;
    QMetaObject::invokeMethod(
        this,
        [this, session, work] {
            if (m_pEvents && session == m_dwChannelSession)
                work();
        },
        Qt::QueuedConnection);
}

void JanusRtcEngine::OnSessionOpened()
{
    m_pSession->Attach([this](const QJsonObject& reply) {
        if (JanusSession::ErrorCode(reply) != 0) {
            Fail(JanusSession::ErrorCode(reply), JanusSession::ErrorText(reply));
            return;
        }
        m_dwPublisherHandle = reply.value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("id"))
                                  .toVariant()
                                  .toLongLong();
        const QJsonObject join { { QStringLiteral("request"), QStringLiteral("join") },
            { QStringLiteral("ptype"), QStringLiteral("publisher") },
            { QStringLiteral("room"), m_strChannel },
            { QStringLiteral("id"), QString::number(m_dwUid) },
            { QStringLiteral("display"), QString::number(m_dwUid) },
            { QStringLiteral("token"), m_strRoomToken } };
        m_pSession->Message(m_dwPublisherHandle, join, {},
            [this](const QJsonObject& joined) { OnPublisherJoined(joined); });
    });
}

void JanusRtcEngine::OnPublisherJoined(const QJsonObject& reply)
{
    if (JanusSession::ErrorCode(reply) != 0) {
        Fail(JanusSession::ErrorCode(reply), JanusSession::ErrorText(reply));
        return;
    }
    const QJsonObject data = JanusSession::PluginData(reply);
    m_dwPrivateId = data.value(QStringLiteral("private_id")).toVariant().toLongLong();
    m_bInRoom = true;
    qDebug() << "Media engine: joined" << m_strChannel << "as" << m_dwUid;
    m_pEvents->OnJoinChannelSuccess(m_strChannel, m_dwUid, int(m_joinTime.elapsed()));
    ApplyPublishing();
    AddFeeds(data.value(QStringLiteral("publishers")).toArray());
}

// A participant that stops publishing is announced as "unpublished" (more
// than once) and again as "leaving", also when it never published.
void JanusRtcEngine::OnPluginEvent(qint64 handle, const QJsonObject& data)
{
    if (handle != m_dwPublisherHandle)
        return;
    AddFeeds(data.value(QStringLiteral("publishers")).toArray());
    for (const QString& key : { QStringLiteral("unpublished"), QStringLiteral("leaving") }) {
        const QJsonValue id = data.value(key);
        if (!id.isUndefined() && id.toString() != QLatin1String("ok"))
            RemoveFeed(FeedUid(id));
    }
}

void JanusRtcEngine::AddFeeds(const QJsonArray& publishers)
{
    for (const QJsonValue& publisher : publishers)
        AddFeed(FeedUid(publisher.toObject().value(QStringLiteral("id"))));
}

void JanusRtcEngine::AddFeed(qint64 uid)
{
    if (uid <= 0 || uid == m_dwUid || m_mapFeeds.contains(uid))
        return;
    m_mapFeeds.insert(uid, Feed());
    m_pEvents->OnRemoteUserJoined(uid, int(m_joinTime.elapsed()));
    const quint64 session = m_dwChannelSession;
    m_pSession->Attach([this, uid, session](const QJsonObject& reply) {
        if (session == m_dwChannelSession)
            OnSubscriberAttached(uid, reply);
    });
}

void JanusRtcEngine::OnSubscriberAttached(qint64 uid, const QJsonObject& reply)
{
    const qint64 handle = reply.value(QStringLiteral("data"))
                              .toObject()
                              .value(QStringLiteral("id"))
                              .toVariant()
                              .toLongLong();
    if (!m_mapFeeds.contains(uid) || JanusSession::ErrorCode(reply) != 0) {
        if (handle != 0)
            m_pSession->Detach(handle);
        return;
    }
    Feed& feed = m_mapFeeds[uid];
    feed.handle = handle;
    feed.link = new WebRtcLink(m_pPipeline->Pipeline(), m_options.iceAddress, this);
    connect(feed.link, &WebRtcLink::LocalCandidate, this,
        [this, handle](int mline, const QString& candidate) {
            m_pSession->Trickle(handle, mline, candidate);
        });
    connect(feed.link, &WebRtcLink::LocalDescription, this,
        [this, handle](const QString& type, const QString& sdp) {
            m_pSession->Message(handle, { { QStringLiteral("request"), QStringLiteral("start") } },
                Sdp(type, sdp), nullptr);
        });
    feed.link->Receive(
        [this, uid](const QImage& frame) {
            if (m_router.DeliverRemote(uid, frame)) {
                const QSize size = frame.size();
                Later([this, uid, size] {
                    m_pEvents->OnFirstRemoteVideoDecoded(uid, size, int(m_joinTime.elapsed()));
                });
            }
        },
        m_options.audioSink);
    const QJsonObject join { { QStringLiteral("request"), QStringLiteral("join") },
        { QStringLiteral("ptype"), QStringLiteral("subscriber") },
        { QStringLiteral("room"), m_strChannel },
        { QStringLiteral("streams"),
            QJsonArray { QJsonObject { { QStringLiteral("feed"), QString::number(uid) } } } },
        { QStringLiteral("private_id"), m_dwPrivateId },
        { QStringLiteral("token"), m_strRoomToken } };
    m_pSession->Message(
        handle, join, {}, [this, uid](const QJsonObject& offer) { OnSubscriberOffer(uid, offer); });
}

void JanusRtcEngine::OnSubscriberOffer(qint64 uid, const QJsonObject& reply)
{
    const Feed feed = m_mapFeeds.value(uid);
    if (!feed.link)
        return;
    const QString sdp
        = reply.value(QStringLiteral("jsep")).toObject().value(QStringLiteral("sdp")).toString();
    if (JanusSession::ErrorCode(reply) != 0 || sdp.isEmpty()) {
        qWarning() << "Media engine: no subscription to" << uid << JanusSession::ErrorText(reply);
        return;
    }
    feed.link->AcceptOffer(sdp);
}

void JanusRtcEngine::RemoveFeed(qint64 uid)
{
    if (!m_mapFeeds.contains(uid))
        return;
    const Feed feed = m_mapFeeds.take(uid);
    delete feed.link;
    if (feed.handle != 0)
        m_pSession->Detach(feed.handle);
    m_router.ForgetParticipant(uid);
    m_pEvents->OnRemoteUserOffline(uid, 0);
}

// An audience of a live broadcast only watches.
void JanusRtcEngine::ApplyPublishing()
{
    if (!m_bInRoom)
        return;
    const bool audience = m_dwProfile == RtcProfileLiveBroadcasting && m_dwRole == RtcRoleAudience;
    if (audience && m_pPublisher)
        Unpublish();
    else if (!audience && !m_pPublisher)
        Publish();
}

void JanusRtcEngine::Publish()
{
    m_pPublisher = new WebRtcLink(m_pPipeline->Pipeline(), m_options.iceAddress, this);
    const qint64 handle = m_dwPublisherHandle;
    connect(m_pPublisher, &WebRtcLink::LocalCandidate, this,
        [this, handle](int mline, const QString& candidate) {
            m_pSession->Trickle(handle, mline, candidate);
        });
    // One offer per connection: a second negotiation would publish twice.
    QPointer<WebRtcLink> link = m_pPublisher;
    auto offered = std::make_shared<bool>(false);
    connect(m_pPublisher, &WebRtcLink::LocalDescription, this,
        [this, handle, link, offered](const QString& type, const QString& sdp) {
            if (std::exchange(*offered, true))
                return;
            m_pSession->Message(handle,
                { { QStringLiteral("request"), QStringLiteral("publish") } }, Sdp(type, sdp),
                [this, link](const QJsonObject& reply) {
                    const QString answer = reply.value(QStringLiteral("jsep"))
                                               .toObject()
                                               .value(QStringLiteral("sdp"))
                                               .toString();
                    if (JanusSession::ErrorCode(reply) != 0 || answer.isEmpty())
                        Fail(JanusSession::ErrorCode(reply), JanusSession::ErrorText(reply));
                    else if (link)
                        link->AcceptAnswer(answer);
                });
        });
    m_pPublisher->Send({ m_pPipeline->VideoTee(), m_pPipeline->AudioTee() });
}

void JanusRtcEngine::Unpublish()
{
    m_pSession->Message(m_dwPublisherHandle,
        { { QStringLiteral("request"), QStringLiteral("unpublish") } }, {}, nullptr);
    delete m_pPublisher;
    m_pPublisher = nullptr;
}

// The server answers a key it does not take with 403 (the session part) or
// 433 (the room part); any other failure is passed on as the server said.
void JanusRtcEngine::Fail(int code, const QString& reason)
{
    qWarning() << "Media engine: the media server refused or lost the channel:" << code << reason;
    TearDown();
    const bool keyRefused = code == kServerUnauthorized || code == kRoomUnauthorized;
    m_pEvents->OnEngineError(keyRefused ? RtcErrInvalidToken : code);
}

int JanusRtcEngine::LeaveChannel()
{
    if (!m_bJoined)
        return 0;
    if (m_bInRoom)
        m_pSession->Message(m_dwPublisherHandle,
            { { QStringLiteral("request"), QStringLiteral("leave") } }, {}, nullptr);
    TearDown();
    return 0;
}

// Connections go before the pipeline they live in; the session says
// goodbye to the server last.
void JanusRtcEngine::TearDown()
{
    m_bJoined = false;
    m_bInRoom = false;
    ++m_dwChannelSession;
    for (auto it = m_mapFeeds.cbegin(); it != m_mapFeeds.cend(); ++it) {
        delete it->link;
        m_router.ForgetParticipant(it.key());
    }
    m_mapFeeds.clear();
    delete m_pPublisher;
    m_pPublisher = nullptr;
    m_pPipeline.reset();
    if (m_pSession) {
        m_pSession->disconnect(this);
        m_pSession->Close();
        m_pSession->deleteLater();
        m_pSession = nullptr;
    }
    m_dwPublisherHandle = 0;
    m_dwPrivateId = 0;
}

int JanusRtcEngine::RegisterVideoFrameObserver(RtcVideoFrameObserver* observer)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    m_router.SetObserver(observer);
    return 0;
}

int JanusRtcEngine::SetupLocalVideo(const RtcVideoCanvas& canvas)
{
    m_router.SetLocalView(canvas.view);
    return 0;
}

int JanusRtcEngine::SetupRemoteVideo(const RtcVideoCanvas& canvas)
{
    m_router.SetRemoteView(canvas.uid, canvas.view);
    return 0;
}

// The own picture is shown whenever a view is bound to it.
int JanusRtcEngine::StartPreview()
{
    return 0;
}

int JanusRtcEngine::StopPreview()
{
    return 0;
}

int JanusRtcEngine::MuteRemoteVideoStream(qint64 uid, bool mute)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    m_router.SetMuted(uid, mute);
    return 0;
}

// Window sharing and sending the computer's sound are not carried by this
// engine yet.
int JanusRtcEngine::StartScreenCaptureByWindowId(
    qint64, const QRect&, const RtcScreenCaptureParams&)
{
    return kErrNotSupported;
}

int JanusRtcEngine::SetScreenCaptureContentHint(int)
{
    return 0;
}

int JanusRtcEngine::StopScreenCapture()
{
    return 0;
}

int JanusRtcEngine::EnableLoopbackRecording(bool enabled, const QString&)
{
    return enabled ? kErrNotSupported : 0;
}

int JanusRtcEngine::StartAudioRecording(const QString& path, int quality)
{
    return m_local.StartAudioRecording(path, quality);
}

void JanusRtcEngine::StopAudioRecording()
{
    m_local.StopAudioRecording();
}

int JanusRtcEngine::StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle)
{
    return m_local.StartAudioMixing(path, loopback, replace, cycle);
}

int JanusRtcEngine::StopAudioMixing()
{
    return m_local.StopAudioMixing();
}

int JanusRtcEngine::PauseAudioMixing()
{
    return m_local.PauseAudioMixing();
}

int JanusRtcEngine::ResumeAudioMixing()
{
    return m_local.ResumeAudioMixing();
}

int JanusRtcEngine::AdjustAudioMixingVolume(int volume)
{
    return m_local.AdjustAudioMixingVolume(volume);
}

int JanusRtcEngine::AudioMixingDuration()
{
    return m_local.AudioMixingDuration();
}

int JanusRtcEngine::AudioMixingPosition()
{
    return m_local.AudioMixingPosition();
}

int JanusRtcEngine::SetAudioMixingPosition(int position)
{
    return m_local.SetAudioMixingPosition(position);
}

int JanusRtcEngine::MonitorDeviceChange(bool enabled)
{
    return m_local.MonitorDeviceChange(enabled);
}

QList<RtcEngineDevice> JanusRtcEngine::Devices(int type)
{
    return m_local.Devices(type);
}

QString JanusRtcEngine::DeviceInUse(int type)
{
    return m_local.DeviceInUse(type);
}

// A new camera or microphone takes over at once, in the running pipeline.
int JanusRtcEngine::SelectDevice(int type, const QString& id)
{
    const int result = m_local.SelectDevice(type, id);
    if (result != 0 || !m_pPipeline)
        return result;
    if (type == RtcEngineDevice::Camera && m_options.videoSource.isEmpty())
        m_pPipeline->SetVideoSource(VideoSource());
    else if (type == RtcEngineDevice::Microphone && m_options.audioSource.isEmpty())
        m_pPipeline->SetAudioSource(AudioSource());
    return 0;
}
