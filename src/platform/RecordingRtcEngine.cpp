#include "platform/RecordingRtcEngine.h"

RecordingRtcEngine::RecordingRtcEngine(CallLog log)
    : m_eLog(log)
{ }

void RecordingRtcEngine::SetAnswer(const QString& operation, int value)
{
    m_mapAnswers.insert(operation, value);
}

void RecordingRtcEngine::SetDevices(int type, const QList<RtcEngineDevice>& devices)
{
    m_mapDevices.insert(type, devices);
}

void RecordingRtcEngine::SetDeviceInUse(int type, const QString& id)
{
    m_mapDeviceInUse.insert(type, id);
}

int RecordingRtcEngine::StartAudioRecording(const QString& path, int quality)
{
    return answer(QStringLiteral("StartAudioRecording"), { path, quality });
}

void RecordingRtcEngine::StopAudioRecording()
{
    record(QStringLiteral("StopAudioRecording"));
}

int RecordingRtcEngine::StartAudioMixing(
    const QString& path, bool loopback, bool replace, int cycle)
{
    return answer(QStringLiteral("StartAudioMixing"), { path, loopback, replace, cycle });
}

int RecordingRtcEngine::StopAudioMixing()
{
    return answer(QStringLiteral("StopAudioMixing"));
}

int RecordingRtcEngine::PauseAudioMixing()
{
    return answer(QStringLiteral("PauseAudioMixing"));
}

int RecordingRtcEngine::ResumeAudioMixing()
{
    return answer(QStringLiteral("ResumeAudioMixing"));
}

int RecordingRtcEngine::AdjustAudioMixingVolume(int volume)
{
    return answer(QStringLiteral("AdjustAudioMixingVolume"), { volume });
}

int RecordingRtcEngine::AudioMixingDuration()
{
    return answer(QStringLiteral("AudioMixingDuration"));
}

int RecordingRtcEngine::AudioMixingPosition()
{
    return answer(QStringLiteral("AudioMixingPosition"));
}

int RecordingRtcEngine::SetAudioMixingPosition(int position)
{
    return answer(QStringLiteral("SetAudioMixingPosition"), { position });
}

QList<RtcEngineDevice> RecordingRtcEngine::Devices(int type)
{
    record(QStringLiteral("Devices"), { type });
    return m_mapDevices.value(type);
}

QString RecordingRtcEngine::DeviceInUse(int type)
{
    record(QStringLiteral("DeviceInUse"), { type });
    return m_mapDeviceInUse.value(type);
}

int RecordingRtcEngine::SelectDevice(int type, const QString& id)
{
    return answer(QStringLiteral("SelectDevice"), { type, id });
}

void RecordingRtcEngine::record(const QString& operation, const QVariantList& arguments)
{
    if (m_eLog == CallLog::Kept)
        m_vCalls.append({ operation, arguments });
}

int RecordingRtcEngine::answer(const QString& operation, const QVariantList& arguments)
{
    record(operation, arguments);
    return m_mapAnswers.value(operation);
}
