/*
 * Runs the lesson's channel on whichever engine serves the app id and hands the engine's reports
 * on to one ChannelEventReceiver. ConfigWithAppId() and SetSetupSource() only store what
 * CreateEngine() and StartVideo() read later, so they belong before the first call that goes
 * through Engine(), which creates the engine on demand. StartVideo() joins; LeaveChannel()
 * releases the engine, and the next call through Engine() creates one afresh. Two flags remember
 * the camera and microphone state last accepted, so that repeated requests need not reach the
 * engine.
 */
#include "platform/RtcEngineProxy.h"

#include "platform/ChannelEventReceiver.h"
#include "platform/RtcEngine.h"

#include <QDebug>

// Lets EngineGone() find the proxy without creating it; null before the first Instance() and after
// the destructor.
RtcEngineProxy* RtcEngineProxy::s_pInstance = nullptr;

namespace {

// The engine's defaults for the lesson's video and its volume reports.
constexpr int kVolumeIndicationMs = 300;
constexpr int kVolumeIndicationSmooth = 3;
constexpr int kScreenShareFrameRate = 15;

} // namespace

RtcEngineProxy::RtcEngineProxy()
{
    // With no engine set or chosen, this builds the static local engine while the proxy is still
    // being constructed. The local engine is then destroyed after the proxy, and its EngineGone()
    // call finds s_pInstance null.
    qDebug() << "RTC engine version:" << RtcEngine::Instance().Version();
}

RtcEngineProxy::~RtcEngineProxy()
{
    s_pInstance = nullptr;
}

RtcEngineProxy& RtcEngineProxy::Instance()
{
    static RtcEngineProxy proxy;
    s_pInstance = &proxy;
    return proxy;
}

void RtcEngineProxy::EngineGone(const RtcEngine* engine)
{
    // Called from the engine's destructor, so the pointer is only dropped and nothing is called on
    // it. The end of an engine that is not in use here changes nothing.
    if (s_pInstance && s_pInstance->m_pEngine == engine)
        s_pInstance->m_pEngine = nullptr;
}

void RtcEngineProxy::ConfigWithAppId(const QString& appId, const QString& channelKey,
    const QString& channelName, qint64 ownUid, ChannelEventReceiver* receiver)
{
    // An engine already created is not told: the app id counts at the next CreateEngine(), the
    // key, name and uid at the next join. The receiver changes at once.
    m_strAppId = appId;
    m_strChannelKey = channelKey;
    m_strChannelName = channelName;
    m_dwOwnUid = ownUid;
    m_pReceiver = receiver;
}

void RtcEngineProxy::SetSetupSource(std::function<Setup()> source)
{
    // Asked anew for each engine, so every lesson gets the set-up valid at its start. Without a
    // source a default Setup is used.
    m_fnSetup = std::move(source);
}

void RtcEngineProxy::ForgetReceiver(const ChannelEventReceiver* receiver)
{
    // Compared first, so that a receiver going away late does not cut off the one that has
    // replaced it.
    if (m_pReceiver == receiver)
        m_pReceiver = nullptr;
}

RtcEngine& RtcEngineProxy::Engine()
{
    if (!m_pEngine)
        CreateEngine();
    return *m_pEngine;
}

// The order matters to engines: the profile and role before the video
// set-up, the camera off and the microphone muted before anything starts.
void RtcEngineProxy::CreateEngine()
{
    RtcEngine& engine = RtcEngine::ForApp(m_strAppId);
    engine.Create(m_strAppId, this);
    // m_pEngine is still null here, so the source must not call anything that goes through
    // Engine(): that would start a second creation inside this one.
    const Setup setup = m_fnSetup ? m_fnSetup() : Setup();
    engine.SetChannelProfile(setup.liveRoom ? RtcProfileLiveBroadcasting : RtcProfileCommunication);
    qDebug() << "RTC engine: channel profile" << (setup.liveRoom ? "live" : "communication");
    engine.SetClientRole(setup.audience ? RtcRoleAudience : RtcRoleBroadcaster);
    qDebug() << "RTC engine: client role" << (setup.audience ? "audience" : "broadcaster");
    engine.SetVideoEncoderConfiguration(RtcVideoEncoderConfig());
    engine.EnableAudioVolumeIndication(kVolumeIndicationMs, kVolumeIndicationSmooth, true);
    engine.EnableWebSdkInteroperability(true);
    engine.EnableDualStreamMode(true);
    // RtcEngineCore wants the camera when both video and local video are on, and local video is on
    // by default. With EnableVideo() first, the camera would be wanted until this call.
    engine.EnableLocalVideo(false);
    engine.MuteLocalAudioStream(true);
    engine.EnableVideo();
    engine.EnableAudio();
    // The answer is not looked at: a lesson goes on without a log file.
    engine.SetLogFile(setup.logFile);
    // A new engine starts with the camera off and the microphone muted,
    // whatever the engine of an earlier lesson was left with.
    m_bEnableLocalVideo = false;
    m_bEnableLocalAudio = false;
    m_pEngine = &engine;
}

bool RtcEngineProxy::StartVideo()
{
    RtcEngine& engine = Engine();
    // 0 means only that the request was taken; the join itself is reported through
    // OnJoinChannelSuccess(). After a refusal the engine stays created.
    if (engine.JoinChannel(m_strChannelKey, m_strChannelName, m_dwOwnUid) != 0)
        return false;
    // Comes after Engine() because RtcEngineCore refuses an observer while no engine is created. A
    // refusal costs only the watchdog, not the join.
    if (engine.RegisterVideoFrameObserver(&m_lastFrames) != 0)
        qDebug() << "[ERROR] RTC engine: the frame observer was refused; no frame watchdog";
    return true;
}

bool RtcEngineProxy::RenewChannelKey(const QString& channelKey)
{
    // Kept even without an engine, so the next StartVideo() joins with it; the answer is false
    // then, as no engine has taken the key.
    m_strChannelKey = channelKey;
    return m_pEngine && m_pEngine->RenewToken(channelKey) == 0;
}

bool RtcEngineProxy::LeaveChannel()
{
    // Having no engine counts as having left, so a second call is harmless.
    if (!m_pEngine)
        return true;
    RtcEngine* engine = m_pEngine;
    // Views and preview are let go while the engine is still created; Release() has to come last.
    engine->SetupRemoteVideo(RtcVideoCanvas());
    engine->SetupLocalVideo(RtcVideoCanvas());
    engine->StopPreview();
    engine->LeaveChannel();
    engine->Release();
    m_pEngine = nullptr;
    return true;
}

bool RtcEngineProxy::SetClientRole(bool broadcaster)
{
    // Does not create an engine: without one the role comes from the set-up source at the next
    // creation.
    if (!m_pEngine)
        return false;
    const int result = m_pEngine->SetClientRole(broadcaster ? RtcRoleBroadcaster : RtcRoleAudience);
    qDebug() << "SetClientRole RTC engine: client role"
             << (broadcaster ? "broadcaster" : "audience");
    return result == 0;
}

bool RtcEngineProxy::EnableLocalVideo(bool on)
{
    if (on == m_bEnableLocalVideo)
        return true;
    if (Engine().EnableLocalVideo(on) != 0)
        return false;
    // Set only after Engine() has run, since creating an engine puts the flag back to false.
    m_bEnableLocalVideo = on;
    return true;
}

bool RtcEngineProxy::MuteLocalAudioStream(bool mute)
{
    // The flag says "microphone on", the opposite of `mute`, so unequal values mean nothing to do.
    // Muting (true) with the flag false returns here; unmuting (false) with the flag false goes on
    // and sets it to true.
    if (mute != m_bEnableLocalAudio)
        return true; // in that state already
    if (Engine().MuteLocalAudioStream(mute) != 0)
        return false;
    m_bEnableLocalAudio = !mute;
    return true;
}

bool RtcEngineProxy::MuteRemoteVideoStream(qint64 uid, bool mute)
{
    const bool success = Engine().MuteRemoteVideoStream(uid, mute) == 0;
    qDebug() << "into RtcEngineProxy::MuteRemoteVideoStream, uid:" << uid << ",mute:" << int(mute)
             << ",isSuccess:" << (success ? "true" : "false");
    return success;
}

bool RtcEngineProxy::ClearRenderView(qint64 uid)
{
    if (uid < 0)
        return false;
    if (uid == m_dwOwnUid) {
        EnableLocalVideo(false);
        MuteLocalAudioStream(true);
    }
    return true;
}

std::shared_ptr<VideoFrameSink> RtcEngineProxy::FetchRenderView(qint64) const
{
    return nullptr;
}

bool RtcEngineProxy::RenderLocalVideo(qint64 uid, const std::shared_ptr<VideoFrameSink>& view)
{
    // EnableLocalVideo(true) must have succeeded before; a view alone does not switch the camera
    // on.
    if (!m_bEnableLocalVideo || uid < 0 || !view)
        return false;
    RtcEngine& engine = Engine();
    // The view is bound before the preview starts, so that the first frames already have somewhere
    // to go.
    engine.SetupLocalVideo(RtcVideoCanvas { uid, view, 1 });
    engine.EnableLocalVideo(true);
    return engine.StartPreview() == 0;
}

bool RtcEngineProxy::RenderRemoteVideo(qint64 uid, const std::shared_ptr<VideoFrameSink>& view)
{
    if (uid < 0 || !view)
        return false;
    return Engine().SetupRemoteVideo(RtcVideoCanvas { uid, view, 1 }) == 0;
}

bool RtcEngineProxy::StartScreenShare(qint64 windowNumber, bool openAudio, bool smoothVideo)
{
    RtcEngine& engine = Engine();
    RtcScreenCaptureParams params;
    params.frameRate = kScreenShareFrameRate;
    const int result = engine.StartScreenCaptureByWindowId(windowNumber, QRect(), params);
    qDebug() << "startScreenCaptureByWindowId result:" << result;
    // Sound and smooth motion are extras: a refusal is logged and the window's sharing goes on.
    if (openAudio) {
        const QString microphone = MicrophoneName();
        if (const int refused = engine.EnableLoopbackRecording(true, microphone))
            qDebug() << "[ERROR] RTC engine: the computer's sound is not shared:" << refused;
        qDebug() << "startScreenShare device info" << microphone;
    }
    if (smoothVideo) {
        if (const int refused = engine.SetScreenCaptureContentHint(RtcContentHintMotion))
            qDebug() << "[ERROR] RTC engine: smooth motion is not preferred:" << refused;
    }
    return true;
}

bool RtcEngineProxy::StopScreenCapture()
{
    RtcEngine& engine = Engine();
    const QString microphone = MicrophoneName();
    // Switched off whether or not the share had sound, because StartScreenShare() does not keep
    // `openAudio`.
    engine.EnableLoopbackRecording(false, microphone);
    qDebug() << "startScreenShare device info" << microphone;
    engine.StopScreenCapture();
    return true;
}

// The computer's sound is taken where the microphone is.
QString RtcEngineProxy::MicrophoneName()
{
    RtcEngine& engine = Engine();
    const QString id = engine.DeviceInUse(RtcEngineDevice::Microphone);
    for (const RtcEngineDevice& device : engine.Devices(RtcEngineDevice::Microphone)) {
        if (device.id == id)
            return device.name;
    }
    // A device missing from the list is named by its id, which is empty when no microphone is in
    // use.
    return id;
}

void RtcEngineProxy::OnJoinChannelSuccess(const QString& channel, qint64 uid, int)
{
    qDebug() << "Event of the user joined the channel. :" << channel << ", uid :" << uid;
    // The receiver may be forgotten while the channel still runs; reports are dropped from then
    // on. The own join arrives through the same call as a participant's, so the receiver has to
    // tell them apart by uid. Uids must fit 32 bits: 4294967297 would arrive as 1.
    if (m_pReceiver)
        m_pReceiver->didUserJoin(unsigned(uid));
}

void RtcEngineProxy::OnRemoteUserJoined(qint64 uid, int)
{
    if (m_pReceiver)
        m_pReceiver->didUserJoin(unsigned(uid));
}

void RtcEngineProxy::OnRemoteUserOffline(qint64 uid, int)
{
    // The reason is not passed on, so a participant who left and one who was lost look the same to
    // the receiver.
    if (m_pReceiver)
        m_pReceiver->onUserOffline(unsigned(uid));
}

void RtcEngineProxy::OnFirstLocalVideoFrame(const QSize&, int)
{
    if (m_pReceiver)
        m_pReceiver->didLocalVideoEnable();
}

void RtcEngineProxy::OnFirstRemoteVideoDecoded(qint64 uid, const QSize&, int)
{
    if (m_pReceiver)
        m_pReceiver->onFirstRemoteVideoDecoded(unsigned(uid));
}

void RtcEngineProxy::OnEngineError(int code)
{
    if (m_pReceiver)
        m_pReceiver->onEngineError(code);
}

void RtcEngineProxy::OnEngineWarning(int code)
{
    if (m_pReceiver)
        m_pReceiver->onEngineWarning(code);
}

void RtcEngineProxy::OnRemoteVideoEnabled(bool enabled, qint64 uid)
{
    if (m_pReceiver)
        m_pReceiver->onUserEnableVideo(enabled, unsigned(uid));
}

void RtcEngineProxy::OnRemoteVideoMuted(bool muted, qint64 uid)
{
    if (m_pReceiver)
        m_pReceiver->onUserMuteVideo(muted, unsigned(uid));
}

// The tool bar measures the microphone itself, and who speaks comes from
// the classroom channel: the engine's volume reports are not passed on.
void RtcEngineProxy::OnAudioVolumeIndication(const QList<RtcAudioVolume>&, int) { }
