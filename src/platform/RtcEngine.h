#pragma once

#include "platform/RtcEngineDevice.h"
#include "platform/RtcEngineTypes.h"

#include <QList>
#include <QRect>
#include <QString>

class RtcEngineEvents;
class RtcVideoFrameObserver;

// The real-time audio/video engine as the media code sees it. Operations that
// the engine may refuse answer a result code, 0 meaning success. Times are in
// milliseconds, uids are the participants' numeric user ids. Calls come from
// the GUI thread; reports go to the RtcEngineEvents given to Create(), on the
// GUI thread; video frames reach sinks and the frame observer on the
// engine's own threads.
//
// An engine is created for a lesson's channel and released after leaving it;
// every channel operation needs a created engine. Recording, mixing and
// devices work either way.
class RtcEngine
{
public:
    virtual ~RtcEngine();

    // The engine in use. Until one is set, the local engine answers, so
    // callers never have to check for a missing engine.
    static RtcEngine& Instance();
    // Not owned. Null goes back to the local engine; an engine that is
    // destroyed while set is dropped by its destructor.
    static void SetInstance(RtcEngine* engine);
    // The engine for a channel of the app `appId`, from now on also the one
    // in use: the networked engine when the app id names a media server it
    // can reach, else the local engine. An engine set by SetInstance() is
    // kept whatever the app.
    static RtcEngine& ForApp(const QString& appId);

    virtual QString Version() = 0;

    // The engine's life for one channel. `events` (not owned) receives the
    // channel's reports until Release().
    virtual int Create(const QString& appId, RtcEngineEvents* events) = 0;
    virtual void Release() = 0;

    // Set-up before the join; `profile` an RtcChannelProfile, `role` an
    // RtcClientRole (also while in the channel).
    virtual int SetChannelProfile(int profile) = 0;
    virtual int SetClientRole(int role) = 0;
    virtual int SetVideoEncoderConfiguration(const RtcVideoEncoderConfig& config) = 0;
    virtual int EnableAudioVolumeIndication(int intervalMs, int smooth, bool reportVad) = 0;
    virtual int EnableWebSdkInteroperability(bool enabled) = 0;
    virtual int EnableDualStreamMode(bool enabled) = 0;
    virtual int EnableVideo() = 0;
    virtual int EnableAudio() = 0;
    virtual int SetLogFile(const QString& path) = 0;

    // The camera is captured (and sent while in the channel).
    virtual int EnableLocalVideo(bool enabled) = 0;
    // The microphone is not sent while muted.
    virtual int MuteLocalAudioStream(bool mute) = 0;

    // The join is reported later through OnJoinChannelSuccess().
    virtual int JoinChannel(const QString& token, const QString& channel, qint64 uid) = 0;
    // A new key for the channel joined, for the joins from now on; a channel
    // that is lost or whose key was refused is joined again with it at once.
    virtual int RenewToken(const QString& token) = 0;
    virtual int LeaveChannel() = 0;
    // Not owned; replaces the one registered before. Null unregisters.
    virtual int RegisterVideoFrameObserver(RtcVideoFrameObserver* observer) = 0;
    virtual int SetupLocalVideo(const RtcVideoCanvas& canvas) = 0;
    virtual int SetupRemoteVideo(const RtcVideoCanvas& canvas) = 0;
    virtual int StartPreview() = 0;
    virtual int StopPreview() = 0;
    // The participant's video is no longer received while muted.
    virtual int MuteRemoteVideoStream(qint64 uid, bool mute) = 0;

    // Sends the window `windowId` in place of the camera. An empty `region`
    // takes the whole window.
    virtual int StartScreenCaptureByWindowId(
        qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params)
        = 0;
    // An RtcContentHint.
    virtual int SetScreenCaptureContentHint(int hint) = 0;
    virtual int StopScreenCapture() = 0;
    // Sends the computer's own sound, taken from the device `deviceName`.
    virtual int EnableLoopbackRecording(bool enabled, const QString& deviceName) = 0;

    // Records the channel's audio into the file at `path`.
    virtual int StartAudioRecording(const QString& path, int quality) = 0;
    virtual void StopAudioRecording() = 0;

    // Plays the file at `path` into the channel, `cycle` times; `loopback`
    // keeps it local, `replace` drops the microphone meanwhile.
    virtual int StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle) = 0;
    virtual int StopAudioMixing() = 0;
    virtual int PauseAudioMixing() = 0;
    virtual int ResumeAudioMixing() = 0;
    // 0 to 100.
    virtual int AdjustAudioMixingVolume(int volume) = 0;
    // Negative while the engine does not know it (yet).
    virtual int AudioMixingDuration() = 0;
    virtual int AudioMixingPosition() = 0;
    virtual int SetAudioMixingPosition(int position) = 0;

    // The engine follows the system's device changes.
    virtual int MonitorDeviceChange(bool enabled) = 0;
    // `type` is one of RtcEngineDevice::Type.
    virtual QList<RtcEngineDevice> Devices(int type) = 0;
    virtual QString DeviceInUse(int type) = 0;
    virtual int SelectDevice(int type, const QString& id) = 0;
};
