#pragma once

#include <string>

// One audio or video device as the engine reports it, in the byte-string
// form the widget code works with.
struct DeviceRecord
{
    int index = 0; // the engine's own index of the device
    int type = 0; // 0 microphone, 1 speaker, 3 camera
    std::string deviceId; // UTF-8; the key for selecting the device
    std::string deviceName; // UTF-8; shown to the user and searched by name
};
