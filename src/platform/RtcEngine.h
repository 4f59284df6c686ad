#pragma once

#include "platform/RtcEngineDevice.h"

#include <QList>
#include <QString>

// The real-time audio/video engine as the media code sees it. Operations that
// the engine may refuse answer a result code, 0 meaning success. Times are in
// milliseconds. GUI thread only.
class RtcEngine
{
public:
    virtual ~RtcEngine();

    // The engine in use. Until one is set, a local engine answers, so callers
    // never have to check for a missing engine.
    static RtcEngine& Instance();
    // Not owned. Null goes back to the local engine; an engine that is
    // destroyed while set is dropped by its destructor.
    static void SetInstance(RtcEngine* engine);

    // Records the channel's audio into the file at `path`.
    virtual int StartAudioRecording(const QString& path, int quality) = 0;
    virtual void StopAudioRecording() = 0;

    // Plays the file at `path` into the channel, `cycle` times; `loopback`
    // keeps it local, `replace` drops the microphone meanwhile.
    virtual int StartAudioMixing(const QString& path, bool loopback, bool replace, int cycle) = 0;
    virtual int StopAudioMixing() = 0;
    virtual int PauseAudioMixing() = 0;
    virtual int ResumeAudioMixing() = 0;
    virtual int AdjustAudioMixingVolume(int volume) = 0;
    virtual int AudioMixingDuration() = 0;
    virtual int AudioMixingPosition() = 0;
    virtual int SetAudioMixingPosition(int position) = 0;

    // `type` is one of RtcEngineDevice::Type.
    virtual QList<RtcEngineDevice> Devices(int type) = 0;
    virtual QString DeviceInUse(int type) = 0;
    virtual int SelectDevice(int type, const QString& id) = 0;
};
