#pragma once

#include "platform/SystemVolume.h"

// A system volume that only holds its values, for tests: it behaves as the
// system's does (setting the output unmutes it).
class MemorySystemVolume : public SystemVolume
{
public:
    void SetOutputVolume(float volume) override
    {
        muted = false;
        output = volume;
    }
    float OutputVolume() override { return output; }
    void SetInputVolume(float volume) override { input = volume; }
    float InputVolume() override { return input; }
    bool IsMuted() override { return muted; }
    void SetMuted(bool mute) override { muted = mute; }

    float output = 0.0f;
    float input = 0.0f;
    bool muted = false;
};
