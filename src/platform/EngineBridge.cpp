/*
 * Forwards each call to the current RtcEngine and converts between UTF-8 byte strings and QString
 * on the way. The engine is looked up anew at every call, so no reference to it is kept between
 * calls. Values such as volumes, positions and device types pass through unchecked.
 */
#include "platform/EngineBridge.h"

#include "platform/RtcEngine.h"

namespace {

RtcEngine& engine()
{
    return RtcEngine::Instance();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

DeviceRecord toRecord(const RtcEngineDevice& device)
{
    // Filled by position: the order must match the fields of DeviceRecord. Swapping the two
    // strings would still compile but make names the selection keys.
    return { device.index, device.type, toUtf8(device.id), toUtf8(device.name) };
}

} // namespace

int MacStartAudioRecording(const std::string& path, int quality)
{
    return engine().StartAudioRecording(fromUtf8(path), quality);
}

void MacStopAudioRecording()
{
    engine().StopAudioRecording();
}

// The mixing follows the output device should it change while it plays.
bool MacStartAudioMixing(const std::string& path, bool loopback, bool replace, int cycle)
{
    engine().MonitorDeviceChange(true);
    // Turns the engine's code into a yes or no, so a caller cannot tell one failure from another;
    // MacStartAudioRecording passes its code on instead.
    return engine().StartAudioMixing(fromUtf8(path), loopback, replace, cycle) == 0;
}

void MacStopAudioMixing()
{
    engine().StopAudioMixing();
}

void MacPauseAudioMixing()
{
    engine().PauseAudioMixing();
}

void MacResumeAudioMixing()
{
    engine().ResumeAudioMixing();
}

void MacAdjustAudioMixingVolume(int volume)
{
    engine().AdjustAudioMixingVolume(volume);
}

int MacGetAudioMixingDuration()
{
    return engine().AudioMixingDuration();
}

int MacGetAudioMixingCurrentPosition()
{
    return engine().AudioMixingPosition();
}

void MacSetAudioMixingPosition(int position)
{
    engine().SetAudioMixingPosition(position);
}

void MacEnumerateDevices(std::vector<DeviceRecord>& devices, int type)
{
    for (const RtcEngineDevice& device : engine().Devices(type)) {
        // The list is not cleared first, so calling twice with the same vector lists the devices
        // twice.
        if (!device.id.isEmpty())
            devices.push_back(toRecord(device));
    }
}

std::string MacGetDeviceId(int type)
{
    return toUtf8(engine().DeviceInUse(type));
}

int MacSetDevice(int type, const std::string& deviceId)
{
    return engine().SelectDevice(type, fromUtf8(deviceId));
}
