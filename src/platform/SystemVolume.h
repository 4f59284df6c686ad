#pragma once

// The volume of the system's default output (speakers) and input
// (microphone), and the output's mute. Volumes are scalars from 0.0
// (silent) to 1.0 (full), as the system's own volume controls show them.
// GUI thread.
class SystemVolume
{
public:
    virtual ~SystemVolume();

    // The layer in use; the sound server's until another is set.
    static SystemVolume& Instance();
    // Not owned; null goes back to the sound server's. A layer destroyed
    // while set is dropped by its destructor.
    static void SetInstance(SystemVolume* volume);

    // Sets every channel of the output; a muted output is unmuted first.
    virtual void SetOutputVolume(float volume) = 0;
    // The loudest channel; 0.0 when it cannot be read.
    virtual float OutputVolume() = 0;
    virtual void SetInputVolume(float volume) = 0;
    virtual float InputVolume() = 0;
    virtual bool IsMuted() = 0;
    virtual void SetMuted(bool mute) = 0;
};
