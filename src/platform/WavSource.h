#pragma once

#include <QAudioFormat>
#include <QFile>
#include <QIODevice>

// The samples of a PCM RIFF/WAVE file as a read-only device: opening reads
// the header, so the header and any chunk after the samples are never
// played as sound, and Format() tells the rate they were recorded at.
class WavSource : public QIODevice
{
    Q_OBJECT

public:
    explicit WavSource(const QString& path, QObject* parent = nullptr);

    // Read-only only; false when the file is no PCM WAVE file.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Valid once opened.
    QAudioFormat Format() const { return m_format; }

    // Reads the header of `file` up to the first sample. False, with
    // nothing promised about the position, when it is not PCM WAVE.
    static bool ReadHeader(QIODevice& file, QAudioFormat* format, qint64* dataBytes);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    QFile m_file;
    QAudioFormat m_format;
    qint64 m_llLeft = 0;
};
