#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

class QAudioInput;
class QAudioOutput;
class QIODevice;

// Plays the default microphone straight back through the default speaker,
// block by block, lightly smoothed and scaled by a volume (50 leaves the
// samples as they are; 0, the start value, plays silence). Qt Multimedia
// only, no engine. Lives on the thread that creates it.
class RecordAndPlay : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBlockBytes = 4096;
    static constexpr int kUnityVolume = 50;

    RecordAndPlay();

    void SetVolume(int volume) { m_dwVolume = volume; }

    // Moves at most one block of 16-bit samples from `in` to `out`: smoothed,
    // scaled by `volume`, and only as many whole samples as were read. The
    // bytes written.
    static qint64 Pump(QIODevice& in, QIODevice& out, QByteArray& buffer, int volume);
    // One sample scaled by `volume` (50 leaves it as it is), held within 16
    // bits.
    static qint16 Gain(int sample, int volume);
    // The audio input, or the audio output, made anew on its device in the
    // loopback's format; a running one stops.
    void CreateAudioInput();
    void CreateAudioOutput();

public slots:
    void ReadMore();
    void OnRecordPlayStart();
    void OnRecordPlayStop();

private:
    QAudioDeviceInfo m_inputDevice;
    QAudioDeviceInfo m_outputDevice;
    QAudioFormat m_format;
    QAudioInput* m_pInput = nullptr;
    QAudioOutput* m_pOutput = nullptr;
    QIODevice* m_pInputStream = nullptr;
    QIODevice* m_pOutputStream = nullptr;
    QByteArray m_buffer;
    int m_dwVolume = 0;
};
