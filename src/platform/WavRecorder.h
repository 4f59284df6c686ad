#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>

#include <memory>

class QAudioInput;

// Records a microphone into a WAV file (16-bit PCM, mono). The file is as
// long as the recording ran: what the device did not deliver (no device,
// a slow start, the last buffer) is silence, what it delivered ahead of
// time is left out. GUI thread.
class WavRecorder : public QIODevice
{
public:
    WavRecorder();
    ~WavRecorder() override;

    // 0 when the file is open and the recording runs; -1 when the file
    // cannot be written. A null `device` records silence.
    int Start(const QString& path, const QAudioDeviceInfo& device, int sampleRate);
    void Stop();
    bool IsRecording() const { return m_file.isOpen(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void WriteHeader();
    qint64 BytesFor(qint64 ms) const;

    QFile m_file;
    QAudioFormat m_format;
    std::unique_ptr<QAudioInput> m_pInput;
    QElapsedTimer m_clock;
    qint64 m_dwDataBytes = 0;
};
