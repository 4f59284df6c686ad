#pragma once

#include "platform/AudioFileMixer.h"
#include "platform/LocalMediaChannel.h"
#include "platform/LocalVideoRouter.h"
#include "platform/RtcEngine.h"
#include "platform/WavRecorder.h"

#include <QFile>
#include <QHash>
#include <QObject>
#include <QThread>
#include <QTimer>

class RtcEngineEvents;

// The engine that works on one machine: every engine joined to a channel
// of the same name on this machine is in it (LocalMediaChannel). The own
// camera is a synthetic one (there is none on these machines), a shared
// window is captured from the screen, recordings are WAV files of the
// microphone, mixing plays through the chosen output, and the devices are
// those AvDeviceList::System() last listed. Reports reach the events
// receiver queued on the GUI thread; frames reach views and the observer
// on the engine's video thread.
class LocalRtcEngine : public QObject, public RtcEngine
{
    Q_OBJECT

public:
    LocalRtcEngine();
    ~LocalRtcEngine() override;

    // The folder under which channels meet; by default the user's runtime
    // folder. Engines meet only where they look in the same folder.
    void SetMeetingFolder(const QString& folder);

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
    int RenewToken(const QString& token) override;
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

    // The running recording, for an engine that adds the sound it receives.
    WavRecorder& Recorder() { return m_recorder; }

private:
    // Runs `work` on the video thread, after everything posted before.
    template <typename Work> void OnVideoThread(Work work);
    void ConnectChannel();
    void ApplyVideoState();
    void CaptureWindow();
    void Log(const QString& line);
    QAudioDeviceInfo AudioDevice(int type);

    RtcEngineEvents* m_pEvents = nullptr; // null while not created
    QThread m_videoThread;
    LocalVideoRouter m_router;
    LocalMediaChannel* m_pChannel; // on m_videoThread
    QString m_strMeetingFolder;
    QFile m_logFile;
    quint64 m_dwSession = 0; // counts joins and leaves
    bool m_bJoined = false;
    bool m_bVideoEnabled = false;
    bool m_bLocalVideo = true;
    bool m_bPreview = false;
    int m_dwProfile = RtcProfileCommunication;
    int m_dwRole = RtcRoleBroadcaster;
    RtcVideoEncoderConfig m_config;
    qint64 m_dwSharedWindow = 0; // 0 while no window is shared
    QRect m_shareRegion;
    QTimer m_captureTimer;
    WavRecorder m_recorder;
    AudioFileMixer m_mixer;
    QHash<int, QString> m_mapSelected; // RtcEngineDevice::Type -> id
};
