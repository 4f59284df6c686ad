/*
 * Holds the state of a channel and answers the calls that need no media work of an engine's own. A
 * setter that takes a new value stores it first and then calls ApplyRole(), ApplyEncoder() or
 * ApplySending(), so the engine's hook already reads the new state through the accessors. Begin()
 * resets that state for each channel, while the chosen devices and the log file carry over. Device
 * questions go back to the shared system list on each call; only the chosen ids are remembered
 * here.
 */
#include "platform/RtcEngineCore.h"

#include "core/PrivateFiles.h"
#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"

#include <QDateTime>
#include <QDebug>

namespace {

int SampleRateFor(int quality)
{
    // No quality is refused: anything but 0 and 1, negative numbers included, records at 44100 Hz.
    switch (quality) {
    case 0:
        return 16000;
    case 1:
        return 32000;
    default:
        return 44100;
    }
}

const AvDeviceList::Snapshot& SystemDevices()
{
    return AvDeviceList::System().CurrentOrListNow();
}

// The engine's kinds as the device list keeps them.
int ListKind(int type)
{
    switch (type) {
    case RtcEngineDevice::Microphone:
        return AvDeviceSource::Microphone;
    case RtcEngineDevice::Speaker:
        return AvDeviceSource::Speaker;
    // Unknown types land here too, which is why Devices() turns them away before it asks for a
    // kind.
    default:
        return AvDeviceSource::Camera;
    }
}

bool Lists(const QList<RtcEngineDevice>& devices, const QString& id)
{
    for (const RtcEngineDevice& device : devices) {
        if (device.id == id)
            return true;
    }
    return false;
}

} // namespace

// Calls no hook, so an engine must bring its media in line with the defaults itself. Local video
// starts on but video as a whole off: CameraWanted() turns true with EnableVideo() unless
// EnableLocalVideo(false) came before it.
void RtcEngineCore::Begin(RtcEngineEvents* events)
{
    m_pEvents = events;
    m_bVideoEnabled = false;
    m_bLocalVideo = true;
    m_bPreview = false;
    m_bAudioMuted = false;
    m_dwProfile = RtcProfileCommunication;
    m_dwRole = RtcRoleBroadcaster;
    m_config = RtcVideoEncoderConfig();
}

bool RtcEngineCore::IsAudience() const
{
    // The role counts only in a live broadcast. An audience role set in a communication channel is
    // kept, and takes effect once the profile changes.
    return m_dwProfile == RtcProfileLiveBroadcasting && m_dwRole == RtcRoleAudience;
}

int RtcEngineCore::SetChannelProfile(int profile)
{
    if (profile != RtcProfileCommunication && profile != RtcProfileLiveBroadcasting)
        return kErrInvalidArgument;
    m_dwProfile = profile;
    // The role hook runs for a profile change as well, because the profile decides whether
    // IsAudience() heeds the role.
    ApplyRole();
    return 0;
}

int RtcEngineCore::SetClientRole(int role)
{
    if (role != RtcRoleBroadcaster && role != RtcRoleAudience)
        return kErrInvalidArgument;
    m_dwRole = role;
    ApplyRole();
    return 0;
}

int RtcEngineCore::SetVideoEncoderConfiguration(const RtcVideoEncoderConfig& config)
{
    // Checked before anything is stored, so a refused configuration leaves the earlier one in
    // force and the encoder untouched.
    if (config.dimensions.isEmpty() || config.frameRate <= 0)
        return kErrInvalidArgument;
    m_config = config;
    ApplyEncoder();
    return 0;
}

// Volume reports are an engine's own; one that makes none accepts the call.
int RtcEngineCore::EnableAudioVolumeIndication(int, int, bool)
{
    return 0;
}

// Web interoperability and a second, smaller stream are offered by no
// engine of ours; asking for them is harmless.
int RtcEngineCore::EnableWebSdkInteroperability(bool)
{
    return 0;
}

int RtcEngineCore::EnableDualStreamMode(bool)
{
    return 0;
}

int RtcEngineCore::EnableVideo()
{
    m_bVideoEnabled = true;
    ApplySending();
    return 0;
}

// The microphone is always taken; muting is what switches it.
int RtcEngineCore::EnableAudio()
{
    return 0;
}

int RtcEngineCore::SetLogFile(const QString& path)
{
    // QFile must not be renamed while open, so the old log is closed first. An empty path
    // therefore ends the logging although it is answered with an error.
    m_logFile.close();
    if (path.isEmpty())
        return kErrInvalidArgument;
    m_logFile.setFileName(path);
    if (!PrivateFiles::OpenForWriting(
            m_logFile, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qWarning() << "RTC engine: cannot write its log" << path;
        return kErrFailed;
    }
    return 0;
}

void RtcEngineCore::Log(const QString& line)
{
    if (!m_logFile.isOpen())
        return;
    // Both texts go into one arg() call, so a "%1" or "%2" inside `line` is written as it stands.
    m_logFile.write(
        QStringLiteral("%1  %2\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), line)
            .toUtf8());
    // Flushed line by line, so that the last lines are not left in the buffer if the program dies.
    m_logFile.flush();
}

int RtcEngineCore::EnableLocalVideo(bool enabled)
{
    m_bLocalVideo = enabled;
    ApplySending();
    return 0;
}

int RtcEngineCore::MuteLocalAudioStream(bool mute)
{
    m_bAudioMuted = mute;
    ApplySending();
    return 0;
}

int RtcEngineCore::RegisterVideoFrameObserver(RtcVideoFrameObserver* observer)
{
    // Refused before Begin() and after ForgetEvents(); the two view setters below have no such
    // condition.
    if (!m_pEvents)
        return kErrNotInitialized;
    m_router.SetObserver(observer);
    return 0;
}

int RtcEngineCore::SetupLocalVideo(const RtcVideoCanvas& canvas)
{
    m_router.SetLocalView(canvas.view);
    return 0;
}

int RtcEngineCore::SetupRemoteVideo(const RtcVideoCanvas& canvas)
{
    m_router.SetRemoteView(canvas.uid, canvas.view);
    return 0;
}

int RtcEngineCore::StartPreview()
{
    m_bPreview = true;
    ApplySending();
    return 0;
}

int RtcEngineCore::StopPreview()
{
    m_bPreview = false;
    ApplySending();
    return 0;
}

int RtcEngineCore::MuteRemoteVideoStream(qint64 uid, bool mute)
{
    if (!m_pEvents)
        return kErrNotInitialized;
    m_router.SetMuted(uid, mute);
    return 0;
}

int RtcEngineCore::StartAudioRecording(const QString& path, int quality)
{
    // The microphone is looked up at this moment, by the same rules as DeviceInUse().
    return m_recorder.Start(path, AudioDevice(RtcEngineDevice::Microphone), SampleRateFor(quality));
}

void RtcEngineCore::StopAudioRecording()
{
    m_recorder.Stop();
}

int RtcEngineCore::PauseAudioMixing()
{
    m_mixer.Pause();
    return 0;
}

int RtcEngineCore::ResumeAudioMixing()
{
    m_mixer.Resume();
    return 0;
}

int RtcEngineCore::AdjustAudioMixingVolume(int volume)
{
    // Out of range is refused, not clamped: 101 answers kErrInvalidArgument and the volume stays
    // as it was.
    if (volume < 0 || volume > 100)
        return kErrInvalidArgument;
    m_mixer.SetVolume(volume);
    return 0;
}

int RtcEngineCore::AudioMixingDuration()
{
    return m_mixer.DurationMs();
}

int RtcEngineCore::AudioMixingPosition()
{
    return m_mixer.PositionMs();
}

int RtcEngineCore::SetAudioMixingPosition(int position)
{
    m_mixer.Seek(position);
    return 0;
}

// The devices are read from the shared device list, listed again whenever
// the device check or the device dialog asks: the dialog, the device check
// and the engines know the same devices, none where the system has none.
int RtcEngineCore::MonitorDeviceChange(bool)
{
    return 0;
}

QList<RtcEngineDevice> RtcEngineCore::Devices(int type)
{
    // The type numbers have a gap: 2 is no device kind and gives an empty list, not the cameras of
    // ListKind()'s default.
    if (type != RtcEngineDevice::Microphone && type != RtcEngineDevice::Speaker
        && type != RtcEngineDevice::Camera)
        return {};
    QList<RtcEngineDevice> devices;
    // The index is the position in this listing (0, 1, 2...) and may differ after the next one;
    // the id is what selects a device.
    for (const AvDevice& device : SystemDevices().devices[ListKind(type)])
        devices.append({ devices.size(), type, device.id, device.text });
    return devices;
}

// Tries the chosen device, then the system's default, then the first listed. With "b" chosen, "a"
// and "c" listed and "c" the default, the answer is "c". The choice is not erased, so "b" is in
// use again once it is listed. Empty when nothing is listed.
QString RtcEngineCore::DeviceInUse(int type)
{
    const QList<RtcEngineDevice> devices = Devices(type);
    const QString selected = m_mapSelected.value(type);
    if (!selected.isEmpty() && Lists(devices, selected))
        return selected;
    QString fallback;
    if (type != RtcEngineDevice::Camera)
        fallback = SystemDevices().defaults[ListKind(type)].id;
    if (!fallback.isEmpty() && Lists(devices, fallback))
        return fallback;
    return devices.isEmpty() ? QString() : devices.first().id;
}

int RtcEngineCore::SelectDevice(int type, const QString& id)
{
    if (!Lists(Devices(type), id))
        return kErrInvalidArgument;
    m_mapSelected.insert(type, id);
    return 0;
}

QAudioDeviceInfo RtcEngineCore::AudioDevice(int type)
{
    const AvDeviceList::Snapshot& listed = SystemDevices();
    const int kind = ListKind(type);
    const QString id = DeviceInUse(type);
    for (const AvDevice& device : listed.devices[kind]) {
        if (device.id == id)
            return device.record.value<QAudioDeviceInfo>();
    }
    // Reached when no listed device has the id, as with an empty list. A record without a
    // QAudioDeviceInfo gives a null one, which callers must expect.
    return listed.defaults[kind].record.value<QAudioDeviceInfo>();
}
