#pragma once

#include "platform/LocalRtcEngine.h"
#include "platform/LocalVideoRouter.h"
#include "platform/RtcEngine.h"
#include "platform/janus/MediaPipeline.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class JanusSession;
class WebRtcLink;

// The engine that carries audio and video between machines: one GStreamer
// pipeline sends the camera (VP8) and microphone (Opus) to a Janus media
// server's VideoRoom, and receives every other participant's feed over a
// connection of its own. The app id is the server's WebSocket address, the
// channel the room, the channel key the pair of tokens "<session>|<room>"
// that the service signed for this lesson. Presence stays the classroom
// channel's: joins and leaves reported here are those of media feeds.
// Recording, mixing and device lists are those of the local engine.
// GUI thread; frames reach views and the observer on streaming threads.
class JanusRtcEngine : public QObject, public RtcEngine
{
    Q_OBJECT

public:
    // Where the engine takes its media from and puts it. Empty sources
    // follow the selected devices.
    struct Options
    {
        QString iceAddress; // the one local address for ICE, if any
        QString videoSource; // a launch description
        QString audioSource;
        QString audioSink = QStringLiteral("autoaudiosink");
        int keepAliveMs = 25000;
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
    // many pieces of it arrived; 0 for a participant not received.
    float RemoteAudioLevel(qint64 uid) const;
    quint64 RemoteAudioBuffers(qint64 uid) const;

    QString Version() override;
    int Create(const QString& appId, RtcEngineEvents* events) override;
    void Release() override;
    int SetChannelProfile(int profile) override;
    int SetClientRole(int role) override;
    int SetVideoEncoderConfiguration(const RtcVideoEncoderConfig& config) override;
    int EnableAudioVolumeIndication(int intervalMs, int smooth, bool reportVad) override;
    int EnableWebSdkInteroperability(bool enabled) override;
    int EnableDualStreamMode(bool enabled) override;
    int EnableVideo() override;
    int EnableAudio() override;
    int SetLogFile(const QString& path) override;
    int EnableLocalVideo(bool enabled) override;
    int MuteLocalAudioStream(bool mute) override;
    int JoinChannel(const QString& token, const QString& channel, qint64 uid) override;
    int LeaveChannel() override;
    int RegisterVideoFrameObserver(RtcVideoFrameObserver* observer) override;
    int SetupLocalVideo(const RtcVideoCanvas& canvas) override;
    int SetupRemoteVideo(const RtcVideoCanvas& canvas) override;
    int StartPreview() override;
    int StopPreview() override;
    int MuteRemoteVideoStream(qint64 uid, bool mute) override;
    int StartScreenCaptureByWindowId(
        qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params) override;
    int SetScreenCaptureContentHint(int hint) override;
    int StopScreenCapture() override;
    int EnableLoopbackRecording(bool enabled, const QString& deviceName) override;
    int StartAudioRecording(const QString& path, int quality) override;
    void StopAudioRecording() override;
    int StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle) override;
    int StopAudioMixing() override;
    int PauseAudioMixing() override;
    int ResumeAudioMixing() override;
    int AdjustAudioMixingVolume(int volume) override;
    int AudioMixingDuration() override;
    int AudioMixingPosition() override;
    int SetAudioMixingPosition(int position) override;
    int MonitorDeviceChange(bool enabled) override;
    QList<RtcEngineDevice> Devices(int type) override;
    QString DeviceInUse(int type) override;
    int SelectDevice(int type, const QString& id) override;

private:
    struct Feed
    {
        qint64 handle = 0;
        WebRtcLink* link = nullptr; // owned
    };

    bool StartPipeline();
    QString VideoSource();
    QString AudioSource();
    void OnSessionOpened();
    void OnPublisherJoined(const QJsonObject& reply);
    void OnPluginEvent(qint64 handle, const QJsonObject& data);
    void AddFeeds(const QJsonArray& publishers);
    void AddFeed(qint64 uid);
    void OnSubscriberAttached(qint64 uid, const QJsonObject& reply);
    void OnSubscriberOffer(qint64 uid, const QJsonObject& reply);
    void RemoveFeed(qint64 uid);
    void Publish();
    void Unpublish();
    void ApplyPublishing();
    void ApplySending();
    void Fail(int code, const QString& reason);
    void TearDown();
    // Runs `work` on the GUI thread unless the channel was left meanwhile.
    void Later(std::function<void()> work);

    Options m_options;
    LocalRtcEngine m_local; // recording, mixing, devices
    LocalVideoRouter m_router;
    RtcEngineEvents* m_pEvents = nullptr; // null while not created
    QString m_strServer;
    std::unique_ptr<MediaPipeline> m_pPipeline; // while in a channel
    JanusSession* m_pSession = nullptr; // while in a channel
    QElapsedTimer m_joinTime;
    // Counts joins and leaves; read by streaming threads to drop late work.
    std::atomic<quint64> m_dwChannelSession { 0 };
    QString m_strChannel;
    QString m_strRoomToken;
    qint64 m_dwUid = 0;
    qint64 m_dwPublisherHandle = 0;
    qint64 m_dwPrivateId = 0; // the server's id of the own join, for subscriptions
    WebRtcLink* m_pPublisher = nullptr; // owned; while publishing
    QMap<qint64, Feed> m_mapFeeds; // uid -> received feed
    bool m_bJoined = false; // from JoinChannel() to LeaveChannel()
    bool m_bInRoom = false; // the server took the join
    bool m_bVideoEnabled = false;
    bool m_bLocalVideo = true;
    bool m_bAudioMuted = false;
    int m_dwProfile = RtcProfileCommunication;
    int m_dwRole = RtcRoleBroadcaster;
    RtcVideoEncoderConfig m_config;
};
