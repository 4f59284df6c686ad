#pragma once

#include <QCameraInfo>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One speaker, microphone or camera as the system lists it: `id` tells
// devices apart, `text` is what a list shows, `record` is the system's own
// description (a QAudioDeviceInfo or a QCameraInfo; empty for test devices).
struct AvDevice
{
    QString id;
    QString text;
    QVariant record;
};

Q_DECLARE_METATYPE(AvDevice)
// Qt declares the audio record's type itself, not the camera's.
Q_DECLARE_METATYPE(QCameraInfo)
