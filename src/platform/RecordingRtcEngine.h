#pragma once

#include "platform/LocalVideoRouter.h"
#include "platform/RtcEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

// An engine that does nothing but remember: every call is logged with its
// arguments, in order, and every answer comes from what was set beforehand
// (0, empty lists and empty ids until then). It reports nothing by itself;
// tests play a channel through it by raising the reports and frames a real
// engine would (Events(), RaiseRemoteFrame()).
class RecordingRtcEngine : public RtcEngine
{
public:
    struct Call
    {
        QString operation; // the RtcEngine member's name, e.g. "SelectDevice"
        QVariantList arguments;
    };

    QList<Call> Calls() const { return m_vCalls; }
    // The operations' names, in order.
    QStringList Operations() const;
    void ClearCalls() { m_vCalls.clear(); }

    // The answer of an operation that returns an int (result codes, duration,
    // position), keyed by the operation's name.
    void SetAnswer(const QString& operation, int value);
    void SetDevices(int type, const QList<RtcEngineDevice>& devices);
    void SetDeviceInUse(int type, const QString& id);

    // The receiver given to Create(); null before and after Release().
    RtcEngineEvents* Events() const { return m_pEvents; }
    // The view bound to the own video or to participant `uid`; null when none.
    std::shared_ptr<VideoFrameSink> LocalView() const { return m_router.LocalView(); }
    std::shared_ptr<VideoFrameSink> RemoteView(qint64 uid) const
    {
        return m_router.RemoteView(uid);
    }
    // A frame of participant `uid` as the engine renders it: to the frame
    // observer and the bound view, on the calling thread (which may be any).
    void RaiseRemoteFrame(qint64 uid, const QImage& frame);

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

private:
    void record(const QString& operation, const QVariantList& arguments = {});
    // Records the call and returns the answer set for it.
    int answer(const QString& operation, const QVariantList& arguments = {});
    int bindView(const QString& operation, const RtcVideoCanvas& canvas);

    QList<Call> m_vCalls;
    QHash<QString, int> m_mapAnswers;
    QHash<int, QList<RtcEngineDevice>> m_mapDevices;
    QHash<int, QString> m_mapDeviceInUse;
    RtcEngineEvents* m_pEvents = nullptr;
    // The views and the observer, as the engines keep them (also read by
    // RaiseRemoteFrame() on other threads); muting is only recorded.
    LocalVideoRouter m_router;
};
