#pragma once

#include "platform/RtcEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

// An engine that does nothing but remember: every call is logged with its
// arguments, in order, and every answer comes from what was set beforehand
// (0, empty lists and empty ids until then). Tests use it in place of a real
// engine; the client uses it until a real engine is installed.
class RecordingRtcEngine : public RtcEngine
{
public:
    struct Call
    {
        QString operation; // the RtcEngine member's name, e.g. "SelectDevice"
        QVariantList arguments;
    };

    enum class CallLog
    {
        Kept,
        Off
    };

    explicit RecordingRtcEngine(CallLog log = CallLog::Kept);

    QList<Call> Calls() const { return m_vCalls; }

    // The answer of an operation that returns an int (result codes, duration,
    // position), keyed by the operation's name.
    void SetAnswer(const QString& operation, int value);
    void SetDevices(int type, const QList<RtcEngineDevice>& devices);
    void SetDeviceInUse(int type, const QString& id);

    int StartAudioRecording(const QString& path, int quality) override;
    void StopAudioRecording() override;
    int StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle) override;
    int StopAudioMixing() override;
    int PauseAudioMixing() override;
    int ResumeAudioMixing() override;
    int AdjustAudioMixingVolume(int volume) override;
    int AudioMixingDuration() override;
    int AudioMixingPosition() override;
    int SetAudioMixingPosition(int position) override;
    QList<RtcEngineDevice> Devices(int type) override;
    QString DeviceInUse(int type) override;
    int SelectDevice(int type, const QString& id) override;

private:
    void record(const QString& operation, const QVariantList& arguments = {});
    // Records the call and returns the answer set for it.
    int answer(const QString& operation, const QVariantList& arguments = {});

    const CallLog m_eLog;
    QList<Call> m_vCalls;
    QHash<QString, int> m_mapAnswers;
    QHash<int, QList<RtcEngineDevice>> m_mapDevices;
    QHash<int, QString> m_mapDeviceInUse;
};
