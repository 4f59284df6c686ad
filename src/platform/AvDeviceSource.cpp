/*
 * Supplies devices from an AvDeviceList and opens them through the Qt record each one carries.
 * Lookups go to the list's latest snapshot and start no listing themselves, so they return empty
 * results until the first one is in. The opening methods live in the base class and use only the
 * device passed in, so sources with lists of their own share them.
 */
#include "platform/AvDeviceSource.h"

#include "platform/AvDeviceList.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QCamera>

namespace {

// Reads the system's list when given none: that list goes with the
// application, the source may outlive it.
class ListedSource : public AvDeviceSource
{
public:
    explicit ListedSource(AvDeviceList* list = nullptr)
        : m_pList(list)
    { }

    QList<AvDevice> Devices(Kind kind) const override { return List().Current().devices[kind]; }
    AvDevice DefaultDevice(Kind kind) const override { return List().Current().defaults[kind]; }
    AvDeviceList* Listing() const override { return &List(); }

private:
    // Resolved at each call and not stored, so a source without a list of its own never holds a
    // pointer to a system list that has been deleted.
    AvDeviceList& List() const { return m_pList ? *m_pList : AvDeviceList::System(); }

    AvDeviceList* m_pList;
};

} // namespace

QAudioOutput* AvDeviceSource::CreateOutput(
    const AvDevice& device, const QAudioFormat& format, QObject* parent) const
{
    // An empty record converts to a default-constructed QAudioDeviceInfo, so no check is needed
    // here.
    return new QAudioOutput(device.record.value<QAudioDeviceInfo>(), format, parent);
}

MicrophoneReader::Opener AvDeviceSource::MicrophoneOpener(
    const AvDevice& device, const QAudioFormat& format) const
{
    return MicrophoneReader::DeviceOpener(device.record.value<QAudioDeviceInfo>(), format);
}

QCamera* AvDeviceSource::CreateCamera(const AvDevice& device) const
{
    return new QCamera(device.record.value<QCameraInfo>());
}

const AvDeviceSource& AvDeviceSource::System()
{
    static const ListedSource source;
    return source;
}

std::unique_ptr<AvDeviceSource> AvDeviceSource::Listed(AvDeviceList& list)
{
    return std::make_unique<ListedSource>(&list);
}
