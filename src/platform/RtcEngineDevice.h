#pragma once

#include <QString>

// One audio or video device as the RTC engine reports it.
struct RtcEngineDevice
{
    // The engine's device kinds; the numbers are what callers pass around.
    enum Type
    {
        Microphone = 0,
        Speaker = 1,
        Camera = 3
    };

    int index = 0; // the engine's own index of the device
    int type = Microphone;
    QString id; // the key for selecting the device
    QString name; // what the user sees
};
