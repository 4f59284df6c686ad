#include "platform/PulseSystemVolume.h"

#include <QDebug>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

#include <utility>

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
        request->sink = info->default_sink_name ? info->default_sink_name : "";
        request->source = info->default_source_name ? info->default_source_name : "";
    }
    Signal(request);
}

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

void OnContextState(pa_context*, void* data)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0);
}

float ToScalar(const pa_cvolume& volume)
{
    return float(pa_cvolume_max(&volume)) / float(PA_VOLUME_NORM);
}

pa_volume_t FromScalar(float volume)
{
    return pa_volume_t(qMax(0.0f, volume) * float(PA_VOLUME_NORM) + 0.5f);
}

} // namespace

PulseSystemVolume::PulseSystemVolume() = default;

PulseSystemVolume::~PulseSystemVolume()
{
    Disconnect();
}

bool PulseSystemVolume::Connect()
{
    if (m_pContext && pa_context_get_state(m_pContext) == PA_CONTEXT_READY)
        return true;
    Disconnect();
    m_pLoop = pa_threaded_mainloop_new();
    m_pContext = pa_context_new(pa_threaded_mainloop_get_api(m_pLoop), "NvClass");
    pa_context_set_state_callback(m_pContext, OnContextState, m_pLoop);
    pa_threaded_mainloop_lock(m_pLoop);
    bool ready = pa_context_connect(m_pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0
        && pa_threaded_mainloop_start(m_pLoop) >= 0;
    while (ready) {
        const pa_context_state_t state = pa_context_get_state(m_pContext);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            ready = false;
        else
            pa_threaded_mainloop_wait(m_pLoop);
    }
    pa_threaded_mainloop_unlock(m_pLoop);
    if (!ready) {
        qWarning() << "System volume: no sound server:"
                   << pa_strerror(pa_context_errno(m_pContext));
        Disconnect();
    }
    return ready;
}

void PulseSystemVolume::Disconnect()
{
    if (!m_pLoop)
        return;
    pa_threaded_mainloop_stop(m_pLoop);
    pa_context_disconnect(m_pContext);
    pa_context_unref(std::exchange(m_pContext, nullptr));
    pa_threaded_mainloop_free(std::exchange(m_pLoop, nullptr));
}

bool PulseSystemVolume::Run(const std::function<pa_operation*()>& start)
{
    pa_threaded_mainloop_lock(m_pLoop);
    pa_operation* operation = start();
    while (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING
        && pa_context_get_state(m_pContext) == PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(m_pLoop);
    if (operation)
        pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(m_pLoop);
    return operation != nullptr;
}

PulseSystemVolume::Device PulseSystemVolume::DefaultDevice(bool output)
{
    Device device;
    if (!Connect())
        return device;
    Request request { m_pLoop, {}, {} };
    Run([&] { return pa_context_get_server_info(m_pContext, OnVolumeServerInfo, &request); });
    device.name = output ? request.sink : request.source;
    if (device.name.isEmpty())
        return device;
    Run([&] {
        return output ? pa_context_get_sink_info_by_name(
                   m_pContext, device.name.constData(), OnVolumeSinkInfo, &request)
                      : pa_context_get_source_info_by_name(
                          m_pContext, device.name.constData(), OnVolumeSourceInfo, &request);
    });
    device.volume = request.volume;
    device.muted = request.muted;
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
    pa_cvolume_set(&device.volume, device.volume.channels, FromScalar(volume));
    Request request { m_pLoop, {}, {} };
    const bool done = Run([&] {
        return output ? pa_context_set_sink_volume_by_name(
                   m_pContext, device.name.constData(), &device.volume, OnDone, &request)
                      : pa_context_set_source_volume_by_name(
                          m_pContext, device.name.constData(), &device.volume, OnDone, &request);
    });
    qDebug() << "Set" << what << "volume of" << device.name << (done ? "Success" : "Error")
             << "volume =" << volume;
}

void PulseSystemVolume::SetOutputVolume(float volume)
{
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
    return device.valid && device.muted;
}

void PulseSystemVolume::SetMuted(bool mute)
{
    const Device device = DefaultDevice(true);
    if (!device.valid)
        return;
    Request request { m_pLoop, {}, {} };
    Run([&] {
        return pa_context_set_sink_mute_by_name(
            m_pContext, device.name.constData(), mute ? 1 : 0, OnDone, &request);
    });
}
