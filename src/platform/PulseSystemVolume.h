#pragma once

#include "platform/SystemVolume.h"

#include <QByteArray>

#include <pulse/volume.h>

#include <functional>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// The system volume through the PulseAudio client library: the default
// sink is the output, the default source the input. The connection to the
// sound server is made on first use and again after the server went; with
// no server every read gives 0.0 and every write is logged and dropped.
class PulseSystemVolume : public SystemVolume
{
public:
    PulseSystemVolume();
    ~PulseSystemVolume() override;

    void SetOutputVolume(float volume) override;
    float OutputVolume() override;
    void SetInputVolume(float volume) override;
    float InputVolume() override;
    bool IsMuted() override;
    void SetMuted(bool mute) override;

private:
    struct Device
    {
        QByteArray name;
        pa_cvolume volume {};
        bool muted = false;
        bool valid = false;
    };

    bool Connect();
    void Disconnect();
    // Runs the operation `start` makes and waits for its end, with the loop
    // locked; false without a server.
    bool Run(const std::function<pa_operation*()>& start);
    Device DefaultDevice(bool output);
    void WriteVolume(bool output, float volume);

    pa_threaded_mainloop* m_pLoop = nullptr;
    pa_context* m_pContext = nullptr;
};
