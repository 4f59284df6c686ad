#pragma once

#include "platform/PulseConnection.h"
#include "platform/SystemVolume.h"

#include <QByteArray>

#include <pulse/volume.h>

// The system volume through the PulseAudio client library: the default
// sink is the output, the default source the input. The connection to the
// sound server is made on first use and again after the server went; with
// no server every read gives 0.0 and every write is logged and dropped.
class PulseSystemVolume : public SystemVolume
{
public:
    PulseSystemVolume();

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

    Device DefaultDevice(bool output);
    void WriteVolume(bool output, float volume);

    PulseConnection m_connection;
};
