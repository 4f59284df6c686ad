#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>

#include <memory>

class QAudioDecoder;
class QAudioOutput;

// Plays an audio file through an output device, with pause, seek, volume
// and repeats: the file is decoded into memory (by the system's decoders),
// then played from there, so position and length are exact. GUI thread.
class AudioFileMixer : public QIODevice
{
    Q_OBJECT

public:
    AudioFileMixer();
    ~AudioFileMixer() override;

    // 0 when the file is being decoded to play; -1 when it cannot be read.
    // `cycles` plays it that many times, -1 without end.
    int Start(const QString& path, const QAudioDeviceInfo& output, int cycles);
    void Stop();
    void Pause();
    void Resume();
    // 0 to 100.
    void SetVolume(int percent);
    // -1 until the file's length is known.
    int DurationMs() const { return m_dwDurationMs; }
    int PositionMs() const;
    void Seek(int ms);
    bool IsMixing() const { return bool(m_pDecoder) || bool(m_pOutput); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void OnBufferReady();
    void OnDecodingFinished();
    void OnDecodingFailed();
    void StartOutput();
    qint64 BytesFor(qint64 ms) const;

    std::unique_ptr<QAudioDecoder> m_pDecoder;
    std::unique_ptr<QAudioOutput> m_pOutput;
    QAudioDeviceInfo m_device;
    QAudioFormat m_format;
    QByteArray m_pcm;
    qint64 m_dwReadPos = 0;
    int m_dwCyclesLeft = 1;
    int m_dwVolume = 100;
    int m_dwDurationMs = -1;
    bool m_bPaused = false;
};
