#pragma once

#include "platform/RtcEngineCore.h"
#include "platform/WindowRedirect.h"
#include "platform/janus/MediaPipeline.h"
#include "platform/janus/NetworkTrial.h"
#include "platform/janus/ShareSoundRoute.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

class JanusSession;
class WebRtcLink;

// The engine that carries audio and video between machines: one GStreamer
// pipeline sends the camera (VP8) and microphone (Opus) to a Janus media
// server's VideoRoom, and receives every other participant's feed over a
// connection of its own. The app id is the server's WebSocket address, the
// channel the room, the channel key the pair of tokens "<session>|<room>"
// that the service signed for this lesson. Presence stays the classroom
// channel's: joins and leaves reported here are those of media feeds.
// A lost connection to the server (it went away, or restarted and lost its
// rooms) is made again by the engine itself, after pauses that double up to
// a ceiling, and the same streams are published again; the pipeline, and so
// the own picture, runs on meanwhile. A refused key waits for a new one.
// A single connection the server hangs up (its ICE or DTLS failed) is made
// again alone, after the same pauses: a participant's feed is subscribed
// anew, an own stream published anew.
// A shared window (X11 capture) takes the camera's place: it is published
// as a second feed of the participant, with the computer's sound when that
// is asked for (what the other programs play, ShareSoundRoute), and shown
// in the participant's view at the others. The microphone's echo of what
// is played here is cancelled, its noise suppressed and its level evened
// out before it is sent (VoiceProcessing). Volume reports measure the
// microphone, so processed, before it is muted and the sound of each
// participant received. A recording is the local engine's, of the
// microphone, with the sound received from the others mixed in. An
// accompaniment is mixed into the sound sent (unless it is for this
// participant only) and played here once; it advances while in a channel.
// Device lists are the system's, as in the local engine; the accompaniment
// is pulled by the pipeline.
// GUI thread; frames reach views and the observer on streaming threads.
class JanusRtcEngine : public QObject, public RtcEngineCore
{
    Q_OBJECT

public:
    // Where the engine takes its media from and puts it. Empty sources
    // follow the selected devices.
    struct Options
    {
        // The one local address for ICE, if any; by default that of
        // NVCLASS_MEDIA_ICE_ADDRESS (tests keep whole clients on loopback).
        QString iceAddress = qEnvironmentVariable("NVCLASS_MEDIA_ICE_ADDRESS");
        QString videoSource; // a launch description
        QString audioSource;
        QString audioSink = QStringLiteral("autoaudiosink");
        int keepAliveMs = 25000;
        // A lossy, distant, uneven network played in every connection, to
        // try the engine under packet loss and jitter. None in a lesson.
        NetworkTrial::Conditions network;
    };

    JanusRtcEngine();
    ~JanusRtcEngine() override;

    // True for an app id that names a media server this engine can reach.
    static bool Serves(const QString& appId);
    // False when GStreamer or its WebRTC element is missing or unlike the
    // one this engine was written for.
    static bool Available();

    void SetOptions(const Options& options);
    // Loudness (0 to 1) of a participant's sound as last received, and how
    // many pieces of its microphone's arrived; 0 for a participant not
    // received. The loudness is of all its sound, its shared window's too.
    float RemoteAudioLevel(qint64 uid) const;
    quint64 RemoteAudioBuffers(qint64 uid) const;
    // The loudness of one of its streams: its shared window's sound, or its
    // microphone's.
    float RemoteStreamLevel(qint64 uid, bool share) const;

    QString Version() override;
    int Create(const QString& appId, RtcEngineEvents* events) override;
    void Release() override;
    int EnableAudioVolumeIndication(int intervalMs, int smooth, bool reportVad) override;
    int JoinChannel(const QString& token, const QString& channel, qint64 uid) override;
    int RenewToken(const QString& token) override;
    int LeaveChannel() override;
    int StartScreenCaptureByWindowId(
        qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params) override;
    int SetScreenCaptureContentHint(int hint) override;
    int StopScreenCapture() override;
    int EnableLoopbackRecording(bool enabled, const QString& deviceName) override;
    int StartAudioRecording(const QString& path, int quality) override;
    void StopAudioRecording() override;
    int StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle) override;
    int StopAudioMixing() override;
    int SelectDevice(int type, const QString& id) override;

private:
    // A participant's media as the server names it: the camera and
    // microphone by the user id, a shared window by the id and a suffix.
    struct Feed
    {
        qint64 uid = 0;
        bool share = false;
        qint64 handle = 0;
        WebRtcLink* link = nullptr; // owned
    };

    bool StartPipeline();
    // A session with the server for the channel, for its first join or a
    // later one.
    void OpenSession();
    // Ends the connection to the server: links, handles and session; the
    // pipeline stays.
    void DropConnection();
    void RejoinLater();
    void TakeKey(const QString& token);
    // A connection in the pipeline, with the loss on trial, if any.
    WebRtcLink* NewLink();
    QString VideoSource();
    QString AudioSource();
    void OnSessionOpened();
    void OnPublisherJoined(const QJsonObject& reply);
    void OnPluginEvent(qint64 handle, const QJsonObject& data);
    void AddFeeds(const QJsonArray& publishers);
    void AddFeed(const QString& id);
    void Subscribe(const QString& id);
    // Ends the feed's connection and its handle.
    void Unsubscribe(const Feed& feed);
    void OnSubscriberAttached(const QString& id, const QJsonObject& reply);
    void OnSubscriberOffer(const QString& id, const QJsonObject& reply);
    void RemoveFeed(const QString& id);
    void OnHungUp(qint64 handle, const QString& reason);
    // Makes the connection on `handle` again if the engine still holds it.
    void Relink(qint64 handle, const QString& reason);
    // Whether the engine holds a connection on `handle`: the server hangs up
    // those the engine closes itself too.
    bool Holds(qint64 handle) const;
    // What the connection on `handle` carries, for the log; empty when the
    // engine holds none there.
    QString ConnectionName(qint64 handle) const;
    // The id of the feed received on `handle`; empty when none is.
    QString FeedOn(qint64 handle) const;
    // Hands a piece of a feed's sound to the recording, if one runs; called
    // on a streaming thread.
    void Record(qint64 handle, const char* samples, int bytes);
    // The participants heard, each with the power of its sound (the
    // square of its level), all its feeds together.
    QMap<qint64, float> HeardPowers() const;
    QJsonObject PublisherJoin(const QString& id) const;
    // Sends the tees' streams as the publisher on `handle`; `failed` is told
    // when the server does not take them.
    WebRtcLink* Publish(qint64 handle, const QList<GstElement*>& tees,
        std::function<void(int, const QString&)> failed);
    void Unpublish();
    void ApplyPublishing();
    void ApplySharing();
    void StartSharing();
    void OnShareAttached(const QJsonObject& reply);
    void OnShareJoined(const QJsonObject& reply);
    void StopSharing();
    void DropShare(int code, const QString& reason);
    static bool HasSoundServer();
    void ApplyShareSound();
    QString WindowSource(const QRect& region) const;
    std::optional<QRect> CapturedRegion() const;
    void ApplySending() override;
    void ApplyRole() override;
    void ApplyEncoder() override;
    void ReportVolumes();
    void Fail(int code, const QString& reason);
    void TearDown();
    // Runs `work` on the GUI thread unless the channel was left meanwhile.
    void Later(std::function<void()> work);

    Options m_options;
    bool m_bMixLoopback = false; // the accompaniment is played here only
    bool m_bMixReplace = false; // it takes the microphone's place
    QString m_strServer;
    std::unique_ptr<MediaPipeline> m_pPipeline; // while in a channel
    std::unique_ptr<WindowRedirect> m_pShareRedirect; // while a window is shared
    std::unique_ptr<ShareSoundRoute> m_pShareRoute; // while its sound is shared
    JanusSession* m_pSession = nullptr; // while in a channel
    QElapsedTimer m_joinTime;
    // Counts connections made and dropped; read by streaming threads to drop
    // late work.
    std::atomic<quint64> m_dwChannelSession { 0 };
    QString m_strChannel;
    QString m_strSessionToken;
    QString m_strRoomToken;
    qint64 m_dwUid = 0;
    qint64 m_dwPublisherHandle = 0;
    qint64 m_dwPrivateId = 0; // the server's id of the own join, for subscriptions
    WebRtcLink* m_pPublisher = nullptr; // owned; while publishing
    QMap<QString, Feed> m_mapFeeds; // the server's id -> received feed
    bool m_bJoined = false; // from JoinChannel() to LeaveChannel()
    bool m_bInRoom = false; // the server took the join
    bool m_bLost = false; // reported lost, not in the room again yet
    bool m_bFirstAttempt = false; // the join's first attempt, not yet in the room
    QTimer m_rejoinTimer;
    int m_dwRejoinMs = 0; // the pause before the next attempt
    int m_dwRelinkMs = 0; // the pause before a hung-up connection is made again
    qint64 m_dwSharedWindow = 0; // 0 while no window is shared
    QRect m_shareRegion;
    RtcScreenCaptureParams m_shareParams;
    bool m_bShareSound = false; // the computer's sound goes with the window
    bool m_bShareMotion = false; // the window's encoder prefers motion to detail
    // The window's own publisher, on a handle of its own, while in the room.
    quint64 m_dwShareSession = 0; // counts shares started and stopped
    qint64 m_dwShareHandle = 0;
    WebRtcLink* m_pSharePublisher = nullptr; // owned
    QTimer m_volumeTimer; // runs while volume reports are asked for
    int m_dwVolumeIntervalMs = 0; // 0: no volume reports
    bool m_bReportVoice = false;
    // Read by streaming threads: whether received sound goes to a recording.
    std::atomic<bool> m_bRecording { false };
};
