#pragma once

#include "platform/AvDevice.h"

#include <QList>

class QAudioFormat;
class QAudioInput;
class QAudioOutput;
class QCamera;
class QObject;

// Where the device check finds speakers, microphones and cameras, and how
// it opens them. The system's source lists Qt Multimedia's devices; tests
// give their own lists. Opening works from a device's record, so a device
// without one opens Qt's null device. GUI thread.
class AvDeviceSource
{
public:
    enum Kind
    {
        Speaker,
        Microphone,
        Camera
    };

    virtual ~AvDeviceSource() = default;

    // In the system's order.
    virtual QList<AvDevice> Devices(Kind kind) const = 0;
    // Empty id when the system names no default.
    virtual AvDevice DefaultDevice(Kind kind) const = 0;

    virtual QAudioOutput* CreateOutput(
        const AvDevice& device, const QAudioFormat& format, QObject* parent) const;
    virtual QAudioInput* CreateInput(
        const AvDevice& device, const QAudioFormat& format, QObject* parent) const;
    // Without a parent: the caller deletes it, which turns it off.
    virtual QCamera* CreateCamera(const AvDevice& device) const;

    // Qt Multimedia's devices.
    static const AvDeviceSource& System();
};
