#pragma once

#include "platform/LocalMediaChannel.h"
#include "platform/RtcEngineCore.h"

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
class LocalRtcEngine : public QObject, public RtcEngineCore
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
    int MuteLocalAudioStream(bool mute) override;
    int JoinChannel(const QString& token, const QString& channel, qint64 uid) override;
    int RenewToken(const QString& token) override;
    int LeaveChannel() override;
    int StartScreenCaptureByWindowId(
        qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params) override;
    int SetScreenCaptureContentHint(int hint) override;
    int StopScreenCapture() override;
    int EnableLoopbackRecording(bool enabled, const QString& deviceName) override;
    int StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle) override;
    int StopAudioMixing() override;

private:
    // Runs `work` on the video thread, after everything posted before.
    template <typename Work> void OnVideoThread(Work work);
    void ConnectChannel();
    void ApplySending() override;
    void ApplyRole() override;
    void ApplyEncoder() override;
    void CaptureWindow();

    QThread m_videoThread;
    LocalMediaChannel* m_pChannel; // on m_videoThread
    QString m_strMeetingFolder;
    quint64 m_dwSession = 0; // counts joins and leaves
    bool m_bJoined = false;
    qint64 m_dwSharedWindow = 0; // 0 while no window is shared
    QRect m_shareRegion;
    QTimer m_captureTimer;
};
