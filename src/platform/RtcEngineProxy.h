#pragma once

#include "platform/LastFrameMap.h"
#include "platform/RtcEngineEvents.h"

#include <QString>

#include <functional>
#include <memory>

class ChannelEventReceiver;
class RtcEngine;
class VideoFrameSink;

// The one way into the lesson's media channel: creates and configures the
// engine in use (RtcEngine::Instance()) when a call first needs it, joins
// and leaves the channel, switches the role, the own camera and microphone,
// binds video to views, shares a window, and passes the engine's reports
// on to one ChannelEventReceiver. The engine is dropped after every leave
// and made anew, fully configured, by the next call that needs one.
// Remote frames are stamped in LastFrames() after every join.
// GUI thread only.
class RtcEngineProxy : public RtcEngineEvents
{
public:
    // What engine creation takes from the lesson, read anew for each engine.
    struct Setup
    {
        bool liveRoom = false; // a live-broadcast room, else communication
        bool audience = false; // joins as audience, else as broadcaster
        QString logFile; // the engine's log
    };

    // Made on first use; logs the engine's version once.
    static RtcEngineProxy& Instance();
    ~RtcEngineProxy();
    // An engine is going away: the proxy must not use it any more.
    static void EngineGone(const RtcEngine* engine);

    // Stores what the next join uses; no engine call.
    void ConfigWithAppId(const QString& appId, const QString& channelKey,
        const QString& channelName, qint64 ownUid, ChannelEventReceiver* receiver);
    void SetSetupSource(std::function<Setup()> source);
    // `receiver` is going away: nothing more is passed on to it.
    void ForgetReceiver(const ChannelEventReceiver* receiver);

    // Joins the configured channel; true when the engine took the join. The
    // own join itself is reported later.
    bool StartVideo();
    // A new key for the configured channel: a channel that is lost, or whose
    // key was refused, is joined again with it at once. Only on an existing
    // engine; true when it took the key.
    bool RenewChannelKey(const QString& channelKey);
    // Leaves and drops the engine; nothing happens without one.
    bool LeaveChannel();
    // Only on an existing engine; true when it took the role.
    bool SetClientRole(bool broadcaster);
    // Both skip the engine when it is in that state already; true on success.
    bool EnableLocalVideo(bool on);
    bool MuteLocalAudioStream(bool mute);
    bool MuteRemoteVideoStream(qint64 uid, bool mute);
    // Binds the own video (only while the camera is on) or a participant's
    // video to `view`. A negative uid or no view binds nothing.
    bool RenderLocalVideo(qint64 uid, const std::shared_ptr<VideoFrameSink>& view);
    bool RenderRemoteVideo(qint64 uid, const std::shared_ptr<VideoFrameSink>& view);
    // Shares the window `windowNumber`; `openAudio` sends the computer's
    // sound too, `smoothVideo` prefers motion to detail.
    bool StartScreenShare(qint64 windowNumber, bool openAudio = true, bool smoothVideo = true);
    bool StopScreenCapture();
    // Takes a participant's video off its view: for the own uid the camera
    // goes off and the microphone is muted. False for a negative uid.
    bool ClearRenderView(qint64 uid);
    // The view the proxy holds for a uid: none, each tile owns its own.
    std::shared_ptr<VideoFrameSink> FetchRenderView(qint64 uid) const;

    // The own microphone's and camera's state as the engine counts local
    // media states: sending, or stopped.
    enum LocalMediaState
    {
        LocalMediaStopped = 2,
        LocalMediaSending = 3,
    };
    int AudioState() const { return m_bEnableLocalAudio ? LocalMediaSending : LocalMediaStopped; }
    int VideoState() const { return m_bEnableLocalVideo ? LocalMediaSending : LocalMediaStopped; }

    bool LocalVideoEnabled() const { return m_bEnableLocalVideo; }
    bool LocalAudioEnabled() const { return m_bEnableLocalAudio; }
    bool HasEngine() const { return m_pEngine != nullptr; }
    LastFrameMap& LastFrames() { return m_lastFrames; }

    void OnJoinChannelSuccess(const QString& channel, qint64 uid, int elapsedMs) override;
    void OnRemoteUserJoined(qint64 uid, int elapsedMs) override;
    void OnRemoteUserOffline(qint64 uid, int reason) override;
    void OnFirstLocalVideoFrame(const QSize& size, int elapsedMs) override;
    void OnFirstRemoteVideoDecoded(qint64 uid, const QSize& size, int elapsedMs) override;
    void OnEngineError(int code) override;
    void OnEngineWarning(int code) override;
    void OnRemoteVideoEnabled(bool enabled, qint64 uid) override;
    void OnRemoteVideoMuted(bool muted, qint64 uid) override;
    void OnAudioVolumeIndication(const QList<RtcAudioVolume>& speakers, int totalVolume) override;

private:
    RtcEngineProxy();

    // The engine, created and configured when there is none.
    RtcEngine& Engine();
    void CreateEngine();
    QString MicrophoneName();

    static RtcEngineProxy* s_pInstance;

    ChannelEventReceiver* m_pReceiver = nullptr;
    bool m_bEnableLocalVideo = false;
    bool m_bEnableLocalAudio = false;
    qint64 m_dwOwnUid = 0;
    QString m_strAppId;
    QString m_strChannelKey;
    QString m_strChannelName;
    RtcEngine* m_pEngine = nullptr; // null until first use and after a leave
    std::function<Setup()> m_fnSetup;
    LastFrameMap m_lastFrames;
};
