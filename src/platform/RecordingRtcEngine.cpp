/*
 * Stands in for a media engine without doing any media work: calls are noted with their arguments
 * in m_vCalls and return an answer set beforehand. A test first sets answers and devices, then
 * drives the code that uses the engine, then looks at the calls in their order. Most operations go
 * through answer(), which records and looks up the result; those without an int result use
 * record() directly. Video bindings are the exception to mere noting: they reach m_router, so that
 * RaiseRemoteFrame() can deliver frames through it.
 */
#include "platform/RecordingRtcEngine.h"

// Names only, in call order and with repeats, for checking a sequence without its arguments.
QStringList RecordingRtcEngine::Operations() const
{
    QStringList operations;
    for (const Call& call : m_vCalls)
        operations << call.operation;
    return operations;
}

// The name must match the method's exactly, as answers are looked up by that string.
// SetAnswer("JoinChannel", -7) makes each later JoinChannel() return -7, until another value is
// set.
void RecordingRtcEngine::SetAnswer(const QString& operation, int value)
{
    m_mapAnswers.insert(operation, value);
}

// Kept per type and replaced as a whole by the next call for that type. This is the test's set-up
// and is not recorded.
void RecordingRtcEngine::SetDevices(int type, const QList<RtcEngineDevice>& devices)
{
    m_mapDevices.insert(type, devices);
}

void RecordingRtcEngine::SetDeviceInUse(int type, const QString& id)
{
    m_mapDeviceInUse.insert(type, id);
}

// Plays the part of a remote user's video arriving. Where the frame goes depends on the observer
// and the views bound earlier.
void RecordingRtcEngine::RaiseRemoteFrame(qint64 uid, const QImage& frame)
{
    m_router.DeliverRemote(uid, frame);
}

QString RecordingRtcEngine::Version()
{
    return QStringLiteral("recording");
}

// The events are kept whatever the answer is, even when a failure was set for "Create".
int RecordingRtcEngine::Create(const QString& appId, RtcEngineEvents* events)
{
    m_pEvents = events;
    return answer(QStringLiteral("Create"), { appId });
}

// Drops the events and the video bindings, but keeps the recorded calls and the answers: a test
// can still look at them afterwards, and a second Create() adds to the same list.
void RecordingRtcEngine::Release()
{
    record(QStringLiteral("Release"));
    m_pEvents = nullptr;
    m_router.Clear();
}

int RecordingRtcEngine::SetChannelProfile(int profile)
{
    return answer(QStringLiteral("SetChannelProfile"), { profile });
}

int RecordingRtcEngine::SetClientRole(int role)
{
    return answer(QStringLiteral("SetClientRole"), { role });
}

// The fields are recorded flat, in this order: dimensions are argument 0 and the bitrate is
// argument 3. Tests that read arguments by position depend on it.
int RecordingRtcEngine::SetVideoEncoderConfiguration(const RtcVideoEncoderConfig& config)
{
    return answer(QStringLiteral("SetVideoEncoderConfiguration"),
        { config.dimensions, config.frameRate, config.degradationPreference, config.bitrate });
}

int RecordingRtcEngine::EnableAudioVolumeIndication(int intervalMs, int smooth, bool reportVad)
{
    return answer(QStringLiteral("EnableAudioVolumeIndication"), { intervalMs, smooth, reportVad });
}

int RecordingRtcEngine::EnableWebSdkInteroperability(bool enabled)
{
    return answer(QStringLiteral("EnableWebSdkInteroperability"), { enabled });
}

int RecordingRtcEngine::EnableDualStreamMode(bool enabled)
{
    return answer(QStringLiteral("EnableDualStreamMode"), { enabled });
}

int RecordingRtcEngine::EnableVideo()
{
    return answer(QStringLiteral("EnableVideo"));
}

int RecordingRtcEngine::EnableAudio()
{
    return answer(QStringLiteral("EnableAudio"));
}

int RecordingRtcEngine::SetLogFile(const QString& path)
{
    return answer(QStringLiteral("SetLogFile"), { path });
}

int RecordingRtcEngine::EnableLocalVideo(bool enabled)
{
    return answer(QStringLiteral("EnableLocalVideo"), { enabled });
}

int RecordingRtcEngine::MuteLocalAudioStream(bool mute)
{
    return answer(QStringLiteral("MuteLocalAudioStream"), { mute });
}

// Returns at once and raises no event of its own: being asked to join is all that happens here.
int RecordingRtcEngine::JoinChannel(const QString& token, const QString& channel, qint64 uid)
{
    return answer(QStringLiteral("JoinChannel"), { token, channel, uid });
}

int RecordingRtcEngine::RenewToken(const QString& token)
{
    return answer(QStringLiteral("RenewToken"), { token });
}

// The observer and the views stay bound; Release() is what clears them.
int RecordingRtcEngine::LeaveChannel()
{
    return answer(QStringLiteral("LeaveChannel"));
}

int RecordingRtcEngine::RegisterVideoFrameObserver(RtcVideoFrameObserver* observer)
{
    // Only whether there is an observer is recorded, not which: registering gives true, and
    // removing one with null gives false.
    const int result
        = answer(QStringLiteral("RegisterVideoFrameObserver"), { observer != nullptr });
    // A refused registration changes nothing: with -1 set as the answer, the earlier observer
    // stays in place.
    if (result == 0)
        m_router.SetObserver(observer);
    return result;
}

// Shared by the local and the remote set-up; the operation's name is both what is recorded and
// what picks the side. Unlike the observer, the view is bound even when the answer is an error. A
// null view is recorded as false and passed on as it is.
int RecordingRtcEngine::bindView(const QString& operation, const RtcVideoCanvas& canvas)
{
    const int result = answer(operation, { canvas.uid, canvas.view != nullptr, canvas.renderMode });
    // The local view has no user id to go by; the canvas's id is recorded all the same.
    if (operation == QLatin1String("SetupLocalVideo"))
        m_router.SetLocalView(canvas.view);
    else
        m_router.SetRemoteView(canvas.uid, canvas.view);
    return result;
}

int RecordingRtcEngine::SetupLocalVideo(const RtcVideoCanvas& canvas)
{
    return bindView(QStringLiteral("SetupLocalVideo"), canvas);
}

int RecordingRtcEngine::SetupRemoteVideo(const RtcVideoCanvas& canvas)
{
    return bindView(QStringLiteral("SetupRemoteVideo"), canvas);
}

int RecordingRtcEngine::StartPreview()
{
    return answer(QStringLiteral("StartPreview"));
}

int RecordingRtcEngine::StopPreview()
{
    return answer(QStringLiteral("StopPreview"));
}

int RecordingRtcEngine::MuteRemoteVideoStream(qint64 uid, bool mute)
{
    return answer(QStringLiteral("MuteRemoteVideoStream"), { uid, mute });
}

// The order differs from the encoder configuration's: after the window and the region, the bitrate
// is argument 2, the dimensions 3 and the frame rate 4.
int RecordingRtcEngine::StartScreenCaptureByWindowId(
    qint64 windowId, const QRect& region, const RtcScreenCaptureParams& params)
{
    return answer(QStringLiteral("StartScreenCaptureByWindowId"),
        { windowId, region, params.bitrate, params.dimensions, params.frameRate });
}

int RecordingRtcEngine::SetScreenCaptureContentHint(int hint)
{
    return answer(QStringLiteral("SetScreenCaptureContentHint"), { hint });
}

int RecordingRtcEngine::StopScreenCapture()
{
    return answer(QStringLiteral("StopScreenCapture"));
}

int RecordingRtcEngine::EnableLoopbackRecording(bool enabled, const QString& deviceName)
{
    return answer(QStringLiteral("EnableLoopbackRecording"), { enabled, deviceName });
}

int RecordingRtcEngine::StartAudioRecording(const QString& path, int quality)
{
    return answer(QStringLiteral("StartAudioRecording"), { path, quality });
}

// Has no result, so an answer set under this name has no effect.
void RecordingRtcEngine::StopAudioRecording()
{
    record(QStringLiteral("StopAudioRecording"));
}

int RecordingRtcEngine::StartAudioMixing(
    const QString& path, bool loopback, bool replace, int cycle)
{
    return answer(QStringLiteral("StartAudioMixing"), { path, loopback, replace, cycle });
}

int RecordingRtcEngine::StopAudioMixing()
{
    return answer(QStringLiteral("StopAudioMixing"));
}

int RecordingRtcEngine::PauseAudioMixing()
{
    return answer(QStringLiteral("PauseAudioMixing"));
}

int RecordingRtcEngine::ResumeAudioMixing()
{
    return answer(QStringLiteral("ResumeAudioMixing"));
}

int RecordingRtcEngine::AdjustAudioMixingVolume(int volume)
{
    return answer(QStringLiteral("AdjustAudioMixingVolume"), { volume });
}

// The value itself travels as the answer: it is 0 unless set, and SetAnswer("AudioMixingDuration",
// 60000) makes it 60000.
int RecordingRtcEngine::AudioMixingDuration()
{
    return answer(QStringLiteral("AudioMixingDuration"));
}

int RecordingRtcEngine::AudioMixingPosition()
{
    return answer(QStringLiteral("AudioMixingPosition"));
}

// Does not move what AudioMixingPosition() returns: that follows its own answer only.
int RecordingRtcEngine::SetAudioMixingPosition(int position)
{
    return answer(QStringLiteral("SetAudioMixingPosition"), { position });
}

int RecordingRtcEngine::MonitorDeviceChange(bool enabled)
{
    return answer(QStringLiteral("MonitorDeviceChange"), { enabled });
}

// Questions are recorded too, so they show up among the operations. A type never set gives an
// empty list.
QList<RtcEngineDevice> RecordingRtcEngine::Devices(int type)
{
    record(QStringLiteral("Devices"), { type });
    return m_mapDevices.value(type);
}

QString RecordingRtcEngine::DeviceInUse(int type)
{
    record(QStringLiteral("DeviceInUse"), { type });
    return m_mapDeviceInUse.value(type);
}

// The choice is recorded but not applied: DeviceInUse() keeps giving what SetDeviceInUse() set.
int RecordingRtcEngine::SelectDevice(int type, const QString& id)
{
    return answer(QStringLiteral("SelectDevice"), { type, id });
}

void RecordingRtcEngine::record(const QString& operation, const QVariantList& arguments)
{
    m_vCalls.append({ operation, arguments });
}

// Recorded before the lookup, so calls that are set to fail are listed as well. An operation
// without a set answer gives 0, which RegisterVideoFrameObserver() takes as success.
int RecordingRtcEngine::answer(const QString& operation, const QVariantList& arguments)
{
    record(operation, arguments);
    return m_mapAnswers.value(operation);
}
