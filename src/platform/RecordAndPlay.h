#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

class QAudioInput;
class QAudioOutput;
class QIODevice;

// The device check's "hear yourself" loop. It goes through Qt Multimedia
// rather than the engine so a user can test a microphone before any lesson
// exists. It starts silent (volume 0) so nothing is heard before the user
// turns it up; 50 is unity gain. Not thread-safe: keep it on its creator's thread.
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
