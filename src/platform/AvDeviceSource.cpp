#include "platform/AvDeviceSource.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCamera>
#include <QCameraInfo>

namespace {

AvDevice FromAudio(const QAudioDeviceInfo& info)
{
    return AvDevice { info.deviceName(), info.deviceName(), QVariant::fromValue(info) };
}

AvDevice FromCamera(const QCameraInfo& info)
{
    return AvDevice { info.deviceName(), info.description(), QVariant::fromValue(info) };
}

class SystemSource : public AvDeviceSource
{
public:
    QList<AvDevice> Devices(Kind kind) const override
    {
        QList<AvDevice> devices;
        if (kind == Camera) {
            for (const QCameraInfo& info : QCameraInfo::availableCameras())
                devices << FromCamera(info);
            return devices;
        }
        for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(Mode(kind)))
            devices << FromAudio(info);
        return devices;
    }

    AvDevice DefaultDevice(Kind kind) const override
    {
        if (kind == Camera)
            return FromCamera(QCameraInfo::defaultCamera());
        const QAudioDeviceInfo info = kind == Speaker ? QAudioDeviceInfo::defaultOutputDevice()
                                                      : QAudioDeviceInfo::defaultInputDevice();
        return info.isNull() ? AvDevice() : FromAudio(info);
    }

private:
    static QAudio::Mode Mode(Kind kind)
    {
        return kind == Speaker ? QAudio::AudioOutput : QAudio::AudioInput;
    }
};

} // namespace

QAudioOutput* AvDeviceSource::CreateOutput(
    const AvDevice& device, const QAudioFormat& format, QObject* parent) const
{
    return new QAudioOutput(device.record.value<QAudioDeviceInfo>(), format, parent);
}

QAudioInput* AvDeviceSource::CreateInput(
    const AvDevice& device, const QAudioFormat& format, QObject* parent) const
{
    return new QAudioInput(device.record.value<QAudioDeviceInfo>(), format, parent);
}

QCamera* AvDeviceSource::CreateCamera(const AvDevice& device) const
{
    return new QCamera(device.record.value<QCameraInfo>());
}

const AvDeviceSource& AvDeviceSource::System()
{
    static const SystemSource source;
    return source;
}
