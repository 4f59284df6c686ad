#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <QMutex>

#include <memory>

class QAudioDecoder;
class QAudioOutput;

// Plays an audio file, with pause, seek, volume and repeats: the file is
// decoded into memory (by the system's decoders), then played from there,
// so position and length are exact. It plays either through an output
// device, or into a stream of the caller's that takes its samples with
// Pull() at the stream's own pace. Driven from the GUI thread; Pull() may
// be called from any thread.
class AudioFileMixer : public QIODevice
{
    Q_OBJECT

public:
    AudioFileMixer();
    ~AudioFileMixer() override;

    // 0 when the file is being decoded to play; -1 when it cannot be read.
    // `cycles` plays it that many times, -1 without end.
    int Start(const QString& path, const QAudioDeviceInfo& output, int cycles);
    // The same, with no device: Pull() takes the samples.
    int StartPulled(const QString& path, int cycles);
    void Stop();
    void Pause();
    void Resume();
    // 0 to 100.
    void SetVolume(int percent);
    // -1 until the file's length is known.
    int DurationMs() const { return m_dwDurationMs; }
    int PositionMs() const;
    void Seek(int ms);
    bool IsMixing() const { return bool(m_pDecoder) || bool(m_pOutput) || m_bPulled; }

    // What the samples are: 16-bit, interleaved stereo, at 44.1 kHz.
    QAudioFormat Format() const { return m_format; }
    // The next samples of a file started with StartPulled(), at the volume
    // set; how many bytes were copied: none while the file is paused,
    // before it is decoded and after its end.
    qint64 Pull(char* data, qint64 maxSize);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int Decode(const QString& path, int cycles);
    void OnBufferReady();
    void OnDecodingFinished();
    void OnDecodingFailed();
    void StartOutput();
    qint64 BytesFor(qint64 ms) const;
    // The next samples as the file holds them; the caller holds the lock.
    qint64 Copy(char* data, qint64 maxSize);

    std::unique_ptr<QAudioDecoder> m_pDecoder;
    std::unique_ptr<QAudioOutput> m_pOutput;
    QAudioDeviceInfo m_device;
    QAudioFormat m_format;
    // The samples and the place in them, read by Pull() on another thread.
    mutable QMutex m_mutex;
    QByteArray m_pcm;
    qint64 m_dwReadPos = 0;
    int m_dwCyclesLeft = 1;
    int m_dwVolume = 100;
    bool m_bPaused = false;
    bool m_bDecoded = false;
    bool m_bPulled = false; // started with StartPulled(), until Stop()
    int m_dwDurationMs = -1;
};
