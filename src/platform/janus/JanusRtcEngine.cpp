#include "platform/janus/JanusRtcEngine.h"

#include "core/Timings.h"
#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"
#include "platform/HeapPolicy.h"
#include "platform/NetworkEngineModule.h"
#include "platform/RtcEngineEvents.h"
#include "platform/WindowOnScreen.h"
#include "platform/janus/JanusSession.h"
#include "platform/janus/WebRtcLink.h"
#include "platform/janus/WebRtcTypes.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The media server's refusals of a key.
constexpr int kServerUnauthorized = 403;
constexpr int kRoomUnauthorized = 433;
// The VideoRoom's answer for a room it does not have.
constexpr int kNoSuchRoom = 426;
// The pipeline could not be built or started.
constexpr int kErrNoMedia = -1;

QString Quoted(QString text)
{
    return QLatin1Char('"') + text.remove(QLatin1Char('"')).remove(QLatin1Char('\\'))
        + QLatin1Char('"');
}

// The server names feeds by text ids: the user id for the camera and
// microphone, with this suffix for a shared window.
const QString kShareSuffix = QStringLiteral("-screen");
constexpr int kShareFrameRate = 15;

QString FeedId(const QJsonValue& id)
{
    return id.toVariant().toString();
}

bool IsShare(const QString& id)
{
    return id.endsWith(kShareSuffix);
}

qint64 FeedUid(const QString& id)
{
    return (IsShare(id) ? id.chopped(kShareSuffix.size()) : id).toLongLong();
}

// Volumes span the 60 dB below full scale evenly: speech near the
// microphone comes out at about half.
constexpr double kQuietestDecibels = -60;
constexpr int kFullVolume = 255;
// A voice is heard from 40 dB below full scale.
constexpr int kVoiceVolume = kFullVolume / 3;

int Volume(float level)
{
    if (level <= 0)
        return 0;
    const double decibels = 20 * std::log10(double(level));
    return std::clamp(
        int(std::lround((decibels - kQuietestDecibels) / -kQuietestDecibels * kFullVolume)), 0,
        kFullVolume);
}

QJsonObject Sdp(const QString& type, const QString& sdp)
{
    return { { QStringLiteral("type"), type }, { QStringLiteral("sdp"), sdp } };
}

// The pause to wait now; the next is twice as long, up to the ceiling.
int NextPause(int& pause)
{
    const int now = pause;
    pause = std::min(pause * 2, Timings::Instance().mediaRejoinMaxMs.load());
    return now;
}

bool ListedNone(AvDeviceSource::Kind kind)
{
    return AvDeviceList::System().CurrentOrListNow().devices[kind].isEmpty();
}

// OpenSSL's own clean-up at exit frees what the WebRTC element's threads
// hold while they end, and at times corrupts the heap of the ending process.
// It is left out where this is OpenSSL's first use in the process; where it
// is not (HTTPS came first), the threads must not end during it: GLib ends
// pooled threads soon after their work (all but two at once, those after
// 15 s), so it keeps every one now, waiting for work, for the process's life.
bool InitGStreamer()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    g_thread_pool_set_max_unused_threads(-1);
    g_thread_pool_set_max_idle_time(0);
    return gst_init_check(nullptr, nullptr, nullptr);
}

} // namespace

JanusRtcEngine::JanusRtcEngine()
{
    InitGStreamer();
    connect(&m_volumeTimer, &QTimer::timeout, this, &JanusRtcEngine::ReportVolumes);
    m_rejoinTimer.setSingleShot(true);
    connect(&m_rejoinTimer, &QTimer::timeout, this, &JanusRtcEngine::OpenSession);
}

JanusRtcEngine::~JanusRtcEngine()
{
    Release();
}

bool JanusRtcEngine::Serves(const QString& appId)
{
    return NetworkEngineModule::Serves(appId);
}

bool JanusRtcEngine::Available()
{
    static const bool available = InitGStreamer() && WebRtcTypesMatch();
    return available;
}

void JanusRtcEngine::SetOptions(const Options& options)
{
    m_options = options;
}

float JanusRtcEngine::RemoteAudioLevel(qint64 uid) const
{
    return std::sqrt(HeardPowers().value(uid));
}

quint64 JanusRtcEngine::RemoteAudioBuffers(qint64 uid) const
{
    const Feed feed = m_mapFeeds.value(QString::number(uid));
    return feed.link ? feed.link->AudioBuffers() : 0;
}

float JanusRtcEngine::RemoteStreamLevel(qint64 uid, bool share) const
{
    const Feed feed = m_mapFeeds.value(QString::number(uid) + (share ? kShareSuffix : QString()));
    return feed.link ? feed.link->Audio().Level() : 0;
}

QMap<qint64, float> JanusRtcEngine::HeardPowers() const
{
    QMap<qint64, float> powers;
    for (const Feed& feed : m_mapFeeds) {
        const float level = feed.link ? feed.link->Audio().Level() : 0;
        powers[feed.uid] += level * level;
    }
    return powers;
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
    Begin(events);
    m_bShareMotion = false;
    EnableAudioVolumeIndication(0, 0, false);
    return 0;
}

void JanusRtcEngine::Release()
{
    if (!Events())
        return;
    m_volumeTimer.stop();
    StopScreenCapture();
    EnableLoopbackRecording(false, QString());
    LeaveChannel();
    Mixer().Stop();
    Router().Clear();
    ForgetEvents();
}

// The meters measure over the interval of the reports. Smoothing is left
// to the receiver of the reports.
int JanusRtcEngine::EnableAudioVolumeIndication(int intervalMs, int, bool reportVad)
{
    m_dwVolumeIntervalMs = std::max(intervalMs, 0);
    m_bReportVoice = reportVad;
    if (m_pPipeline)
        m_pPipeline->Microphone().SetInterval(m_dwVolumeIntervalMs);
    for (const Feed& feed : qAsConst(m_mapFeeds)) {
        if (feed.link)
            feed.link->Audio().SetInterval(m_dwVolumeIntervalMs);
    }
    if (m_dwVolumeIntervalMs > 0)
        m_volumeTimer.start(m_dwVolumeIntervalMs);
    else
        m_volumeTimer.stop();
    return 0;
}

// While in a channel: first the own microphone, then who is heard.
void JanusRtcEngine::ReportVolumes()
{
    if (!Events() || !m_pPipeline)
        return;
    const int own = AudioMuted() ? 0 : Volume(m_pPipeline->Microphone().Level());
    Events()->OnAudioVolumeIndication(
        { RtcAudioVolume { 0, own, m_bReportVoice && own >= kVoiceVolume } }, own);
    QList<RtcAudioVolume> speakers;
    float power = 0;
    const QMap<qint64, float> heard = HeardPowers();
    for (auto it = heard.cbegin(); it != heard.cend(); ++it) {
        const int volume = Volume(std::sqrt(it.value()));
        if (volume > 0) {
            speakers.append({ it.key(), volume, false });
            power += it.value();
        }
    }
    if (Events())
        Events()->OnAudioVolumeIndication(speakers, Volume(std::sqrt(power)));
}

// The sources run all the time; a switched-off stream stops at its valve,
// so that switching it on again is immediate. A shared window takes the
// camera's place. An accompaniment is sent with or without the microphone:
// a muted microphone mutes only itself.
void JanusRtcEngine::ApplySending()
{
    if (!m_pPipeline)
        return;
    m_pPipeline->SendVideo(CameraWanted() && m_dwSharedWindow == 0);
    m_pPipeline->ShowPreview(CameraWanted() && PreviewWanted());
    const bool mixing = Mixer().IsMixing();
    const bool accompanimentSent = mixing && !m_bMixLoopback;
    m_pPipeline->MixMicrophone(!AudioMuted() && !(mixing && m_bMixReplace));
    m_pPipeline->MixAccompaniment(accompanimentSent);
    m_pPipeline->SendAudio(!AudioMuted() || accompanimentSent);
    m_pPipeline->HearAccompaniment(mixing ? m_options.audioSink : QString());
}

int JanusRtcEngine::JoinChannel(const QString& token, const QString& channel, qint64 uid)
{
    if (!Events())
        return kErrNotInitialized;
    if (channel.isEmpty() || uid < 0)
        return kErrInvalidArgument;
    if (m_bJoined)
        return kErrJoinRefused;
    TakeKey(token);
    m_strChannel = channel;
    m_dwUid = uid;
    if (!StartPipeline())
        return kErrNoMedia;
    m_bJoined = true;
    m_bLost = false;
    m_bFirstAttempt = true;
    m_dwRejoinMs = Timings::Instance().mediaRejoinMs;
    OpenSession();
    return 0;
}

// The key is the pair "<session token>|<room token>".
void JanusRtcEngine::TakeKey(const QString& token)
{
    const int split = token.indexOf(QLatin1Char('|'));
    m_strSessionToken = split < 0 ? token : token.left(split);
    m_strRoomToken = split < 0 ? token : token.mid(split + 1);
}

void JanusRtcEngine::OpenSession()
{
    if (!m_bJoined || m_pSession)
        return;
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
    connect(m_pSession, &JanusSession::HungUp, this, &JanusRtcEngine::OnHungUp);
    m_pSession->Open(QUrl(m_strServer), m_strSessionToken);
}

// A channel that is up keeps its connection: the key serves its next join.
int JanusRtcEngine::RenewToken(const QString& token)
{
    if (!m_bJoined)
        return kErrNotReady;
    TakeKey(token);
    if (m_bInRoom)
        return 0;
    DropConnection(); // an attempt under way still has the old key
    m_dwRejoinMs = Timings::Instance().mediaRejoinMs;
    OpenSession();
    return 0;
}

bool JanusRtcEngine::StartPipeline()
{
    MediaPipeline::Format format;
    format.size = EncoderConfig().dimensions;
    format.frameRate = EncoderConfig().frameRate;
    if (EncoderConfig().bitrate > 0)
        format.videoBitrate = EncoderConfig().bitrate * 1000;
    MediaPipeline::Accompaniment accompaniment;
    accompaniment.sampleRate = Mixer().Format().sampleRate();
    accompaniment.channels = Mixer().Format().channelCount();
    accompaniment.pull
        = [this](char* samples, qint64 bytes) { return Mixer().Pull(samples, bytes); };
    m_pPipeline = std::make_unique<MediaPipeline>(
        format,
        [this](const QImage& frame) {
            if (Router().DeliverLocal(frame)) {
                const QSize size = frame.size();
                Later([this, size] {
                    Events()->OnFirstLocalVideoFrame(size, int(m_joinTime.elapsed()));
                });
            }
        },
        accompaniment);
    m_pPipeline->Microphone().SetInterval(m_dwVolumeIntervalMs);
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
    const QString camera = DeviceInUse(RtcEngineDevice::Camera);
    if (camera.startsWith(QLatin1String("/dev/")))
        return QStringLiteral("v4l2src device=") + Quoted(camera);
    return QStringLiteral("videotestsrc is-live=true pattern=ball");
}

QString JanusRtcEngine::AudioSource()
{
    if (!m_options.audioSource.isEmpty())
        return m_options.audioSource;
    if (ListedNone(AvDeviceSource::Microphone))
        return QStringLiteral("audiotestsrc is-live=true wave=silence");
    return QStringLiteral("pulsesrc device=") + Quoted(DeviceInUse(RtcEngineDevice::Microphone));
}

void JanusRtcEngine::Later(std::function<void()> work)
{
    const quint64 session = m_dwChannelSession;
    QMetaObject::invokeMethod(
        this,
        [this, session, work] {
            if (Events() && session == m_dwChannelSession)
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
        m_dwPublisherHandle = JanusSession::HandleOf(reply);
        m_pSession->Message(m_dwPublisherHandle, PublisherJoin(QString::number(m_dwUid)), {},
            [this](const QJsonObject& joined) { OnPublisherJoined(joined); });
    });
}

QJsonObject JanusRtcEngine::PublisherJoin(const QString& id) const
{
    return { { QStringLiteral("request"), QStringLiteral("join") },
        { QStringLiteral("ptype"), QStringLiteral("publisher") },
        { QStringLiteral("room"), m_strChannel }, { QStringLiteral("id"), id },
        { QStringLiteral("display"), QString::number(m_dwUid) },
        { QStringLiteral("token"), m_strRoomToken } };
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
    m_bLost = false;
    m_bFirstAttempt = false;
    m_dwRejoinMs = Timings::Instance().mediaRejoinMs;
    m_dwRelinkMs = Timings::Instance().mediaRejoinMs;
    qDebug() << "Media engine: joined" << m_strChannel << "as" << m_dwUid;
    Events()->OnJoinChannelSuccess(m_strChannel, m_dwUid, int(m_joinTime.elapsed()));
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
            RemoveFeed(FeedId(id));
    }
}

void JanusRtcEngine::AddFeeds(const QJsonArray& publishers)
{
    for (const QJsonValue& publisher : publishers)
        AddFeed(FeedId(publisher.toObject().value(QStringLiteral("id"))));
}

// A participant joins with its camera's feed; a shared window is only
// more of a participant already there.
void JanusRtcEngine::AddFeed(const QString& id)
{
    const qint64 uid = FeedUid(id);
    if (uid <= 0 || uid == m_dwUid || m_mapFeeds.contains(id))
        return;
    m_mapFeeds.insert(id, Feed { uid, IsShare(id), 0, nullptr });
    if (!IsShare(id))
        Events()->OnRemoteUserJoined(uid, int(m_joinTime.elapsed()));
    Subscribe(id);
}

void JanusRtcEngine::Subscribe(const QString& id)
{
    const quint64 session = m_dwChannelSession;
    m_pSession->Attach([this, id, session](const QJsonObject& reply) {
        if (session == m_dwChannelSession)
            OnSubscriberAttached(id, reply);
    });
}

void JanusRtcEngine::OnSubscriberAttached(const QString& id, const QJsonObject& reply)
{
    const qint64 handle = JanusSession::HandleOf(reply);
    // A feed ended and announced again while its first subscription was
    // under way has a second one under way.
    if (!m_mapFeeds.contains(id) || m_mapFeeds.value(id).handle != 0
        || JanusSession::ErrorCode(reply) != 0) {
        if (handle != 0)
            m_pSession->Detach(handle);
        return;
    }
    Feed& feed = m_mapFeeds[id];
    const qint64 uid = feed.uid;
    feed.handle = handle;
    feed.link = NewLink();
    feed.link->Audio().SetInterval(m_dwVolumeIntervalMs);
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
            if (Router().DeliverRemote(uid, frame)) {
                const QSize size = frame.size();
                Later([this, uid, size] {
                    Events()->OnFirstRemoteVideoDecoded(uid, size, int(m_joinTime.elapsed()));
                });
            }
        },
        [this, handle](const char* samples, int bytes) { Record(handle, samples, bytes); },
        m_options.audioSink, m_pPipeline->Voice());
    const QJsonObject join { { QStringLiteral("request"), QStringLiteral("join") },
        { QStringLiteral("ptype"), QStringLiteral("subscriber") },
        { QStringLiteral("room"), m_strChannel },
        { QStringLiteral("streams"),
            QJsonArray { QJsonObject { { QStringLiteral("feed"), id } } } },
        { QStringLiteral("private_id"), m_dwPrivateId },
        { QStringLiteral("token"), m_strRoomToken } };
    m_pSession->Message(
        handle, join, {}, [this, id](const QJsonObject& offer) { OnSubscriberOffer(id, offer); });
}

WebRtcLink* JanusRtcEngine::NewLink()
{
    auto* link = new WebRtcLink(m_pPipeline->Pipeline(), m_options.iceAddress, this);
    const NetworkTrial::Conditions& network = m_options.network;
    if (network.lossShare > 0 || network.roundTripMs > 0 || network.jitterMs > 0)
        link->TryNetwork(network);
    return link;
}

void JanusRtcEngine::OnSubscriberOffer(const QString& id, const QJsonObject& reply)
{
    const Feed feed = m_mapFeeds.value(id);
    if (!feed.link)
        return;
    const QString sdp
        = reply.value(QStringLiteral("jsep")).toObject().value(QStringLiteral("sdp")).toString();
    if (JanusSession::ErrorCode(reply) != 0 || sdp.isEmpty()) {
        qWarning() << "Media engine: no subscription to" << id << JanusSession::ErrorText(reply);
        return;
    }
    feed.link->AcceptOffer(sdp);
}

// Each feed is a source of its own in the recording (a participant's
// voice and the sound of its shared window are heard together).
void JanusRtcEngine::Record(qint64 handle, const char* samples, int bytes)
{
    if (!m_bRecording.load())
        return;
    const QByteArray piece(samples, bytes);
    Later([this, handle, piece] { Recorder().MixIn(handle, WebRtcLink::kSoundRate, piece); });
}

// A shared window that ends leaves the participant, whose camera takes
// its place again.
void JanusRtcEngine::RemoveFeed(const QString& id)
{
    if (!m_mapFeeds.contains(id))
        return;
    const Feed feed = m_mapFeeds.take(id);
    Unsubscribe(feed);
    if (feed.share)
        return;
    Router().ForgetParticipant(feed.uid);
    Events()->OnRemoteUserOffline(feed.uid, 0);
}

// The memory its decoders held goes back to the system.
void JanusRtcEngine::Unsubscribe(const Feed& feed)
{
    delete feed.link;
    HeapPolicy::ReturnFreedMemory();
    if (feed.handle != 0)
        m_pSession->Detach(feed.handle);
}

// The server hangs up a connection whose ICE or DTLS failed, or that it
// closes for reasons of its own; the rest of the channel goes on. It is made
// again after a pause grown as a lost channel's, so that a server that hangs
// up every attempt at once is not asked again and again. Whether it is still
// wanted is decided then: the news of a participant who stopped publishing
// may come after the hang-up it caused. A hang-up on a handle the engine
// holds no connection on is of one it closed itself.
void JanusRtcEngine::OnHungUp(qint64 handle, const QString& reason)
{
    qDebug().noquote() << "Media engine: the media server hung up handle" << handle
                       << QStringLiteral("(%1)").arg(reason);
    if (!Holds(handle))
        return;
    const quint64 session = m_dwChannelSession;
    QTimer::singleShot(NextPause(m_dwRelinkMs), this, [this, session, handle, reason] {
        if (session == m_dwChannelSession)
            Relink(handle, reason);
    });
}

// The own publisher stays in the room on its handle and publishes anew; the
// shared window's takes a handle of its own again, as a share that starts.
void JanusRtcEngine::Relink(qint64 handle, const QString& reason)
{
    if (!Holds(handle))
        return;
    qWarning().noquote() << "Media engine: the media server hung up" << ConnectionName(handle)
                         << QStringLiteral("(%1) - connecting it again").arg(reason);
    if (handle == m_dwPublisherHandle) {
        delete m_pPublisher;
        m_pPublisher = nullptr;
        ApplyPublishing();
    } else if (handle == m_dwShareHandle) {
        StopSharing();
        ApplySharing();
    } else {
        const QString id = FeedOn(handle);
        Feed& feed = m_mapFeeds[id];
        Unsubscribe(feed);
        feed.handle = 0;
        feed.link = nullptr;
        Subscribe(id);
    }
}

bool JanusRtcEngine::Holds(qint64 handle) const
{
    if (!ConnectionName(handle).isEmpty())
        return true;
    qDebug() << "Media engine: handle" << handle << "was closed here: not connected again";
    return false;
}

QString JanusRtcEngine::FeedOn(qint64 handle) const
{
    for (auto it = m_mapFeeds.cbegin(); it != m_mapFeeds.cend(); ++it) {
        if (it->handle == handle)
            return it.key();
    }
    return QString();
}

// A hang-up that comes before the server's description of the connection
// on its handle was taken is of the one before on that handle (a publisher
// made an audience and at once a broadcaster again); one that comes after
// it ends the connection there now, whichever it was meant for.
QString JanusRtcEngine::ConnectionName(qint64 handle) const
{
    const auto held = [](const WebRtcLink* link) { return link && link->Described(); };
    if (handle == 0)
        return QString();
    if (handle == m_dwPublisherHandle)
        return held(m_pPublisher) ? QStringLiteral("the own camera and microphone") : QString();
    if (handle == m_dwShareHandle)
        return held(m_pSharePublisher) ? QStringLiteral("the own shared window") : QString();
    const QString id = FeedOn(handle);
    if (id.isEmpty() || !held(m_mapFeeds.value(id).link))
        return QString();
    return QStringLiteral("the feed of participant %1%2")
        .arg(FeedUid(id))
        .arg(IsShare(id) ? QStringLiteral("'s shared window") : QString());
}

void JanusRtcEngine::ApplyRole()
{
    ApplyPublishing();
}

// Taken by the next join.
void JanusRtcEngine::ApplyEncoder() { }

// An audience of a live broadcast only watches.
void JanusRtcEngine::ApplyPublishing()
{
    if (!m_bInRoom)
        return;
    if (IsAudience() && m_pPublisher)
        Unpublish();
    else if (!IsAudience() && !m_pPublisher)
        m_pPublisher
            = Publish(m_dwPublisherHandle, { m_pPipeline->VideoTee(), m_pPipeline->AudioTee() },
                [this](int code, const QString& reason) { Fail(code, reason); });
    ApplySharing();
}

WebRtcLink* JanusRtcEngine::Publish(
    qint64 handle, const QList<GstElement*>& tees, std::function<void(int, const QString&)> failed)
{
    WebRtcLink* publisher = NewLink();
    connect(publisher, &WebRtcLink::LocalCandidate, this,
        [this, handle](int mline, const QString& candidate) {
            m_pSession->Trickle(handle, mline, candidate);
        });
    // One offer per connection: a second negotiation would publish twice.
    QPointer<WebRtcLink> link = publisher;
    auto offered = std::make_shared<bool>(false);
    connect(publisher, &WebRtcLink::LocalDescription, this,
        [this, handle, link, offered, failed](const QString& type, const QString& sdp) {
            if (std::exchange(*offered, true))
                return;
            m_pSession->Message(handle,
                { { QStringLiteral("request"), QStringLiteral("publish") } }, Sdp(type, sdp),
                [link, failed](const QJsonObject& reply) {
                    const QString answer = reply.value(QStringLiteral("jsep"))
                                               .toObject()
                                               .value(QStringLiteral("sdp"))
                                               .toString();
                    if (!link)
                        return;
                    if (JanusSession::ErrorCode(reply) != 0 || answer.isEmpty())
                        failed(JanusSession::ErrorCode(reply), JanusSession::ErrorText(reply));
                    else
                        link->AcceptAnswer(answer);
                });
        });
    publisher->Send(tees);
    return publisher;
}

void JanusRtcEngine::Unpublish()
{
    m_pSession->Message(m_dwPublisherHandle,
        { { QStringLiteral("request"), QStringLiteral("unpublish") } }, {}, nullptr);
    delete m_pPublisher;
    m_pPublisher = nullptr;
}

// The server answers a key it does not take with 403 (the session part) or
// 433 (the room part): the same key would be refused again. Anything else
// (the server cannot be reached, went away, restarted and does not know the
// room yet, still holds the own join of a connection it has not noticed
// was lost) may pass: the channel is joined again later, and the loss is
// reported once. A server that answers without the room is back, and the
// room follows soon: it is asked again within a second rather than after a
// pause grown while it was away. A join's first attempt that fails is only
// tried again: the server ends a connection that has said nothing for ten
// seconds, as a client held up at its start may not have, and the next
// attempt mostly gets in. Should that fail too, the loss is reported.
void JanusRtcEngine::Fail(int code, const QString& reason)
{
    QList<qint64> dropped;
    for (const Feed& feed : qAsConst(m_mapFeeds)) {
        if (!feed.share)
            dropped.append(feed.uid);
    }
    DropConnection();
    for (qint64 uid : qAsConst(dropped))
        Events()->OnRemoteUserOffline(uid, 1);
    if (code == kServerUnauthorized || code == kRoomUnauthorized) {
        qWarning() << "Media engine: the media server refused the channel's key:" << code << reason;
        Events()->OnEngineError(RtcErrInvalidToken);
        return;
    }
    if (code == kNoSuchRoom) {
        qDebug() << "Media engine: the server has no room" << m_strChannel
                 << "yet - asking again soon";
        m_rejoinTimer.start(Timings::Instance().mediaRoomMissingRetryMs);
    } else {
        RejoinLater();
    }
    if (m_bLost)
        return;
    if (std::exchange(m_bFirstAttempt, false)) {
        qInfo() << "Media engine: the first attempt to join failed:" << code << reason
                << "- trying again";
        return;
    }
    m_bLost = true;
    qWarning() << "Media engine: the channel is lost:" << code << reason << "- joining again";
    Events()->OnEngineError(RtcErrConnectionLost);
}

void JanusRtcEngine::RejoinLater()
{
    m_rejoinTimer.start(NextPause(m_dwRejoinMs));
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

void JanusRtcEngine::TearDown()
{
    DropConnection();
    m_bJoined = false;
    m_bLost = false;
    m_bFirstAttempt = false;
    m_pPipeline.reset();
}

// Connections go before the pipeline they live in. A shared window is
// captured again once its feed can be published again.
void JanusRtcEngine::DropConnection()
{
    m_rejoinTimer.stop();
    m_bInRoom = false;
    ++m_dwChannelSession;
    for (const Feed& feed : qAsConst(m_mapFeeds)) {
        delete feed.link;
        Router().ForgetParticipant(feed.uid);
    }
    m_mapFeeds.clear();
    delete m_pPublisher;
    m_pPublisher = nullptr;
    ++m_dwShareSession;
    delete m_pSharePublisher;
    m_pSharePublisher = nullptr;
    m_dwShareHandle = 0;
    if (m_pPipeline && m_pPipeline->Sharing())
        m_pPipeline->StopShare();
    m_pShareRoute.reset();
    m_pShareRedirect.reset();
    if (m_pSession) {
        m_pSession->disconnect(this);
        m_pSession->Close();
        m_pSession->deleteLater();
        m_pSession = nullptr;
    }
    m_dwPublisherHandle = 0;
    m_dwPrivateId = 0;
}

// The window is captured from the X server; it is sent once the own join
// is in the room, until the capture stops or the channel is left.
int JanusRtcEngine::StartScreenCaptureByWindowId(
    qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params)
{
    if (!Events())
        return kErrNotInitialized;
    if (windowId <= 0)
        return kErrInvalidArgument;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return kErrNotReady;
    StopScreenCapture();
    m_dwSharedWindow = windowId;
    m_shareRegion = region;
    m_shareParams = params;
    ApplySharing();
    ApplySending();
    return 0;
}

// 1 prefers motion, 0 (none) and 2 detail, also for a window shared now.
int JanusRtcEngine::SetScreenCaptureContentHint(int hint)
{
    if (hint < RtcContentHintNone || hint > RtcContentHintDetails)
        return kErrInvalidArgument;
    m_bShareMotion = hint == RtcContentHintMotion;
    if (m_pPipeline)
        m_pPipeline->PreferShareMotion(m_bShareMotion);
    return 0;
}

int JanusRtcEngine::StopScreenCapture()
{
    if (m_dwSharedWindow == 0)
        return 0;
    m_dwSharedWindow = 0;
    ApplySharing();
    ApplySending();
    return 0;
}

// The computer's sound goes with the shared window. The device named is
// the microphone's, as the layer gives it: the sound is taken from the
// output instead (ApplyShareSound()).
int JanusRtcEngine::EnableLoopbackRecording(bool enabled, const QString&)
{
    if (enabled && !HasSoundServer()) {
        qWarning() << "Media engine: no sound server: the computer's sound is not sent";
        return kErrNotReady;
    }
    m_bShareSound = enabled;
    ApplyShareSound();
    return 0;
}

bool JanusRtcEngine::HasSoundServer()
{
    return !ListedNone(AvDeviceSource::Speaker);
}

// What the other programs play, not the voices this client plays: the
// others would hear themselves back. It is taken through a route of its
// own, for as long as it is sent; the capture stops before the route goes.
// Where the sound server takes no route, no computer sound is sent. The
// client plays the programs on where they played, the route's output, not
// into the lesson's audio sink: that may be a headset, or nothing, while
// the user heard the programs on the output; and played by the client,
// they are told to its echo canceller like the voices it plays.
void JanusRtcEngine::ApplyShareSound()
{
    const bool sharing = m_pPipeline && m_pPipeline->Sharing();
    if (!sharing || !m_bShareSound) {
        if (sharing) {
            m_pPipeline->SendShareSound(false);
            m_pPipeline->SetShareSound(QString());
        }
        m_pShareRoute.reset();
        return;
    }
    if (!m_pShareRoute) {
        auto route = std::make_unique<ShareSoundRoute>();
        if (!route->Start()) {
            qWarning() << "Media engine: the computer's sound cannot be taken apart from the "
                          "lesson's: it is not sent";
            return;
        }
        m_pShareRoute = std::move(route);
        m_pPipeline->SetShareSound(QStringLiteral("pulsesrc device=") + Quoted(m_pShareRoute->Source()),
            QStringLiteral("pulsesink device=") + Quoted(m_pShareRoute->Output()));
    }
    m_pPipeline->SendShareSound(true);
}

QString JanusRtcEngine::WindowSource(const QRect& region) const
{
    QString source = QStringLiteral("ximagesrc use-damage=false xid=%1").arg(m_dwSharedWindow);
    if (region.isValid())
        source += QStringLiteral(" startx=%1 starty=%2 endx=%3 endy=%4")
                      .arg(region.left())
                      .arg(region.top())
                      .arg(region.right())
                      .arg(region.bottom());
    return source;
}

// A window reaching past the screen's edge is read only where it is on the
// screen: the X server refuses the whole read, and nothing would be sent.
// The part is taken as it lies when the share starts. Invalid for the whole
// window, and where the window is gone (its capture then fails as such);
// none where nothing of what is asked for lies on the screen.
std::optional<QRect> JanusRtcEngine::CapturedRegion() const
{
    const WindowOnScreen place = WindowOnScreen::Of(quint64(m_dwSharedWindow));
    if (!place.window.isValid() || (place.Whole() && !m_shareRegion.isValid()))
        return QRect();
    const QRect part
        = (m_shareRegion.isValid() ? m_shareRegion : place.window).intersected(place.part);
    if (part.isEmpty())
        return std::nullopt;
    return part;
}

// An audience of a live broadcast shares nothing.
void JanusRtcEngine::ApplySharing()
{
    if (!m_bInRoom)
        return;
    const bool wanted = m_dwSharedWindow != 0 && !IsAudience();
    if (wanted && !m_pPipeline->Sharing())
        StartSharing();
    else if (!wanted && m_pPipeline->Sharing())
        StopSharing();
}

void JanusRtcEngine::StartSharing()
{
    MediaPipeline::Format format;
    format.size = m_shareParams.dimensions;
    format.frameRate = m_shareParams.frameRate > 0 ? m_shareParams.frameRate : kShareFrameRate;
    format.preferMotion = m_bShareMotion;
    if (m_shareParams.bitrate > 0)
        format.videoBitrate = m_shareParams.bitrate * 1000;
    const std::optional<QRect> region = CapturedRegion();
    if (!region) {
        DropShare(kErrNotReady, QStringLiteral("the window lies off the screen"));
        return;
    }
    // Other windows over the shared one would otherwise be sent in its place.
    m_pShareRedirect = std::make_unique<WindowRedirect>(m_dwSharedWindow);
    if (!m_pPipeline->StartShare(WindowSource(*region), format)) {
        m_pShareRedirect.reset();
        DropShare(kErrNotReady, QStringLiteral("the window cannot be captured"));
        return;
    }
    ApplyShareSound();
    const quint64 share = ++m_dwShareSession;
    const quint64 channel = m_dwChannelSession;
    m_pSession->Attach([this, share, channel](const QJsonObject& reply) {
        if (share == m_dwShareSession)
            OnShareAttached(reply);
        else if (channel == m_dwChannelSession && JanusSession::HandleOf(reply) != 0)
            m_pSession->Detach(JanusSession::HandleOf(reply));
    });
}

void JanusRtcEngine::OnShareAttached(const QJsonObject& reply)
{
    if (JanusSession::ErrorCode(reply) != 0) {
        DropShare(JanusSession::ErrorCode(reply), JanusSession::ErrorText(reply));
        return;
    }
    m_dwShareHandle = JanusSession::HandleOf(reply);
    const quint64 share = m_dwShareSession;
    m_pSession->Message(m_dwShareHandle, PublisherJoin(QString::number(m_dwUid) + kShareSuffix), {},
        [this, share](const QJsonObject& joined) {
            if (share == m_dwShareSession)
                OnShareJoined(joined);
        });
}

void JanusRtcEngine::OnShareJoined(const QJsonObject& reply)
{
    if (JanusSession::ErrorCode(reply) != 0) {
        DropShare(JanusSession::ErrorCode(reply), JanusSession::ErrorText(reply));
        return;
    }
    m_pSharePublisher
        = Publish(m_dwShareHandle, { m_pPipeline->ShareVideoTee(), m_pPipeline->ShareAudioTee() },
            [this](int code, const QString& reason) { DropShare(code, reason); });
}

// Leaving the share's handle takes its feed from the room. The memory its
// capture and encoders held goes back to the system.
void JanusRtcEngine::StopSharing()
{
    ++m_dwShareSession;
    delete m_pSharePublisher;
    m_pSharePublisher = nullptr;
    if (m_dwShareHandle != 0)
        m_pSession->Detach(m_dwShareHandle);
    m_dwShareHandle = 0;
    m_pPipeline->StopShare();
    m_pShareRoute.reset();
    m_pShareRedirect.reset();
    HeapPolicy::ReturnFreedMemory();
}

// A share the server or the screen does not take ends it; the channel and
// the camera go on.
void JanusRtcEngine::DropShare(int code, const QString& reason)
{
    qWarning() << "Media engine: the window is not shared:" << code << reason;
    StopScreenCapture();
}

int JanusRtcEngine::StartAudioRecording(const QString& path, int quality)
{
    const int result = RtcEngineCore::StartAudioRecording(path, quality);
    m_bRecording.store(result == 0);
    return result;
}

void JanusRtcEngine::StopAudioRecording()
{
    m_bRecording.store(false);
    RtcEngineCore::StopAudioRecording();
}

int JanusRtcEngine::StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle)
{
    m_bMixLoopback = loopback;
    m_bMixReplace = replace;
    const int result = Mixer().StartPulled(path, cycle == 0 ? 1 : cycle);
    ApplySending();
    return result;
}

int JanusRtcEngine::StopAudioMixing()
{
    Mixer().Stop();
    ApplySending();
    return 0;
}

// A new camera or microphone takes over at once, in the running pipeline.
int JanusRtcEngine::SelectDevice(int type, const QString& id)
{
    const int result = RtcEngineCore::SelectDevice(type, id);
    if (result != 0 || !m_pPipeline)
        return result;
    if (type == RtcEngineDevice::Camera && m_options.videoSource.isEmpty())
        m_pPipeline->SetVideoSource(VideoSource());
    else if (type == RtcEngineDevice::Microphone && m_options.audioSource.isEmpty())
        m_pPipeline->SetAudioSource(AudioSource());
    return 0;
}

// What NetworkEngineModule looks up once it has opened this library: the
// engine, made on the first call, or null when GStreamer's WebRTC element
// is missing.
extern "C" Q_DECL_EXPORT RtcEngine* nvclass_network_engine()
{
    if (!JanusRtcEngine::Available())
        return nullptr;
    static JanusRtcEngine engine;
    return &engine;
}
