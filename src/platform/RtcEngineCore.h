#pragma once

#include "platform/AudioFileMixer.h"
#include "platform/LocalVideoRouter.h"
#include "platform/RtcEngine.h"
#include "platform/WavRecorder.h"

#include <QAudioDeviceInfo>
#include <QFile>
#include <QHash>

// What the engines keep alike between the calls of a channel: the events
// receiver, the channel profile and role, the switches of the own streams,
// the encoder settings, the chosen devices, the log file, the views and
// the frame observer, the recording of the microphone and the
// accompaniment's player. An engine applies a change to its media in the
// hooks; what it does differently stays with it.
class RtcEngineCore : public RtcEngine
{
public:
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
    int RegisterVideoFrameObserver(RtcVideoFrameObserver* observer) override;
    int SetupLocalVideo(const RtcVideoCanvas& canvas) override;
    int SetupRemoteVideo(const RtcVideoCanvas& canvas) override;
    int StartPreview() override;
    int StopPreview() override;
    int MuteRemoteVideoStream(qint64 uid, bool mute) override;
    int StartAudioRecording(const QString& path, int quality) override;
    void StopAudioRecording() override;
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

protected:
    // Result codes, as real engines give them.
    static constexpr int kErrFailed = -1;
    static constexpr int kErrInvalidArgument = -2;
    static constexpr int kErrNotReady = -3;
    static constexpr int kErrNotSupported = -4;
    static constexpr int kErrNotInitialized = -7;
    static constexpr int kErrJoinRefused = -17;

    // A new channel's start: `events` receives its reports, every switch
    // and setting is back at its default.
    void Begin(RtcEngineEvents* events);
    // Nothing is reported from here on.
    void ForgetEvents() { m_pEvents = nullptr; }
    RtcEngineEvents* Events() const { return m_pEvents; }

    // The camera's stream is switched on and the own preview is asked for.
    bool CameraWanted() const { return m_bVideoEnabled && m_bLocalVideo; }
    bool PreviewWanted() const { return m_bPreview; }
    void DropPreview() { m_bPreview = false; }
    bool AudioMuted() const { return m_bAudioMuted; }
    // An audience of a live broadcast only watches and listens.
    bool IsAudience() const;
    const RtcVideoEncoderConfig& EncoderConfig() const { return m_config; }

    // A line in the log file, if one is open.
    void Log(const QString& line);
    void CloseLog() { m_logFile.close(); }

    LocalVideoRouter& Router() { return m_router; }
    AudioFileMixer& Mixer() { return m_mixer; }
    WavRecorder& Recorder() { return m_recorder; }
    // The device to play to (Speaker) or record from (Microphone).
    QAudioDeviceInfo AudioDevice(int type);

    // A switch of the own streams (video, local video, preview, mute)
    // changed.
    virtual void ApplySending() = 0;
    // The channel profile or the role changed.
    virtual void ApplyRole() = 0;
    // The encoder settings changed.
    virtual void ApplyEncoder() = 0;

private:
    RtcEngineEvents* m_pEvents = nullptr; // null while not created
    bool m_bVideoEnabled = false;
    bool m_bLocalVideo = true;
    bool m_bPreview = false;
    bool m_bAudioMuted = false;
    int m_dwProfile = RtcProfileCommunication;
    int m_dwRole = RtcRoleBroadcaster;
    RtcVideoEncoderConfig m_config;
    QFile m_logFile;
    QHash<int, QString> m_mapSelected; // RtcEngineDevice::Type -> id
    // A base's members outlive the engine's: the engine's pipelines, which
    // deliver frames and pull sound on their own threads, are gone first.
    LocalVideoRouter m_router;
    WavRecorder m_recorder;
    AudioFileMixer m_mixer;
};
