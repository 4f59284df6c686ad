/*
 * Reads and sets the volume and mute of the server's default devices, through blocking operations
 * on one PulseConnection. No device is remembered: each call goes through DefaultDevice(), which
 * asks for the default's name and then for that device's state, so a default changed elsewhere is
 * followed. Writes then address the device by that name. Callbacks run on the loop's thread and
 * fill a Request on the caller's stack, which Run() keeps in place until the operation has ended
 * or been cancelled.
 */
#include "platform/PulseSystemVolume.h"

#include <QDebug>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

namespace {

// What the callbacks of one operation fill in; each signals the loop.
struct Request
{
    pa_threaded_mainloop* loop;
    QByteArray sink;
    QByteArray source;
    pa_cvolume volume {};
    bool muted = false;
    bool found = false;
};

void Signal(Request* request)
{
    pa_threaded_mainloop_signal(request->loop, 0);
}

void OnVolumeServerInfo(pa_context*, const pa_server_info* info, void* data)
{
    auto* request = static_cast<Request*>(data);
    if (info) {
        // Copied into the byte arrays, as the server info lasts only for the callback.
        request->sink = info->default_sink_name ? info->default_sink_name : "";
        request->source = info->default_source_name ? info->default_source_name : "";
    }
    Signal(request);
}

// Serves sinks and sources alike, whose info types name these fields the same. The device comes in
// a first call and the end in a second: only the end, or an error, wakes the waiting thread.
template <typename Info> void TakeDevice(const Info* info, int eol, Request* request)
{
    if (info && eol == 0) {
        request->volume = info->volume;
        request->muted = info->mute != 0;
        request->found = true;
    }
    if (eol != 0 || !info)
        Signal(request);
}

void OnVolumeSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    TakeDevice(info, eol, static_cast<Request*>(data));
}

void OnVolumeSourceInfo(pa_context*, const pa_source_info* info, int eol, void* data)
{
    TakeDevice(info, eol, static_cast<Request*>(data));
}

void OnDone(pa_context*, int, void* data)
{
    Signal(static_cast<Request*>(data));
}

// The loudest channel stands for the device: with left at 0.25 and right at 0.5 this gives 0.5.
float ToScalar(const pa_cvolume& volume)
{
    return float(pa_cvolume_max(&volume)) / float(PA_VOLUME_NORM);
}

pa_volume_t FromScalar(float volume)
{
    return pa_volume_t(qMax(0.0f, volume) * float(PA_VOLUME_NORM) + 0.5f);
}

} // namespace

PulseSystemVolume::PulseSystemVolume()
    : m_connection("System volume")
{ }

PulseSystemVolume::Device PulseSystemVolume::DefaultDevice(bool output)
{
    Device device;
    if (!m_connection.Connect())
        return device;
    // Made after Connect(), as there is no loop to signal before it.
    Request request { m_connection.Loop(), {}, {} };
    m_connection.Run(
        [&] { return pa_context_get_server_info(m_connection.Context(), OnVolumeServerInfo, &request); });
    device.name = output ? request.sink : request.source;
    // With no name to ask for, the device goes back with `valid` still false.
    if (device.name.isEmpty())
        return device;
    m_connection.Run([&] {
        return output ? pa_context_get_sink_info_by_name(
                   m_connection.Context(), device.name.constData(), OnVolumeSinkInfo, &request)
                      : pa_context_get_source_info_by_name(
                          m_connection.Context(), device.name.constData(), OnVolumeSourceInfo, &request);
    });
    device.volume = request.volume;
    device.muted = request.muted;
    // Stays false when the device went between the two queries or the second had no answer;
    // callers look at it before the other fields.
    device.valid = request.found;
    return device;
}

void PulseSystemVolume::WriteVolume(bool output, float volume)
{
    Device device = DefaultDevice(output);
    const char* what = output ? "output" : "input";
    if (!device.valid) {
        qWarning() << "System volume: no default" << what << "device; volume" << volume
                   << "not set";
        return;
    }
    // The device as read gives the channel count, which has to match on the write. All channels
    // get the same value, so a balance between left and right is evened out.
    pa_cvolume_set(&device.volume, device.volume.channels, FromScalar(volume));
    Request request { m_connection.Loop(), {}, {} };
    const bool done = m_connection.Run([&] {
        return output ? pa_context_set_sink_volume_by_name(m_connection.Context(),
                   device.name.constData(), &device.volume, OnDone, &request)
                      : pa_context_set_source_volume_by_name(m_connection.Context(),
                          device.name.constData(), &device.volume, OnDone, &request);
    });
    qDebug() << "Set" << what << "volume of" << device.name << (done ? "Success" : "Error")
             << "volume =" << volume;
}

void PulseSystemVolume::SetOutputVolume(float volume)
{
    // Unmutes first, so that the new volume is heard. Each step looks the device up again: five
    // operations when not muted (two for IsMuted(), three for the write), eight when muted.
    if (IsMuted())
        SetMuted(false);
    WriteVolume(true, volume);
}

float PulseSystemVolume::OutputVolume()
{
    const Device device = DefaultDevice(true);
    return device.valid ? ToScalar(device.volume) : 0.0f;
}

void PulseSystemVolume::SetInputVolume(float volume)
{
    WriteVolume(false, volume);
}

float PulseSystemVolume::InputVolume()
{
    const Device device = DefaultDevice(false);
    return device.valid ? ToScalar(device.volume) : 0.0f;
}

bool PulseSystemVolume::IsMuted()
{
    const Device device = DefaultDevice(true);
    // Mute is the output's only, and a missing device counts as not muted.
    return device.valid && device.muted;
}

void PulseSystemVolume::SetMuted(bool mute)
{
    const Device device = DefaultDevice(true);
    if (!device.valid)
        return;
    Request request { m_connection.Loop(), {}, {} };
    m_connection.Run([&] {
        return pa_context_set_sink_mute_by_name(
            m_connection.Context(), device.name.constData(), mute ? 1 : 0, OnDone, &request);
    });
}
