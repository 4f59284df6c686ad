#pragma once

#include "platform/AvDevice.h"
#include "platform/MicrophoneReader.h"

#include <QList>

#include <memory>

class AvDeviceList;
class QAudioFormat;
class QAudioOutput;
class QCamera;
class QObject;

// Where the device check finds speakers, microphones and cameras, and how
// it opens them. The system's source reads Qt Multimedia's devices as an
// AvDeviceList last listed them; tests give their own lists. Opening works
// from a device's record, so a device without one opens Qt's null device.
// GUI thread.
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
    // Opens the microphone on the thread of the reader it is given to.
    virtual MicrophoneReader::Opener MicrophoneOpener(
        const AvDevice& device, const QAudioFormat& format) const;
    // Without a parent: the caller deletes it, which turns it off.
    virtual QCamera* CreateCamera(const AvDevice& device) const;
    // The list the devices come from when it is made apart (it tells when
    // they change); null when the source has them at hand.
    virtual AvDeviceList* Listing() const { return nullptr; }

    // Qt Multimedia's devices, from AvDeviceList::System().
    static const AvDeviceSource& System();
    // The devices `list` last listed; `list` must outlive the source.
    static std::unique_ptr<AvDeviceSource> Listed(AvDeviceList& list);
};
