#pragma once

#include <QAudioFormat>
#include <QIODevice>

// A write-only sink for captured audio that measures each buffer's peak:
// the largest absolute sample over all samples and channels, as a part
// (0..1) of the format's largest sample value. Reading yields nothing.
class AudioInfo : public QIODevice
{
    Q_OBJECT

public:
    AudioInfo(const QAudioFormat& format, QObject* parent = nullptr);

    void start();
    void stop();
    double level() const { return m_level; }
    // The largest sample value of the format; 0 for a format it cannot read.
    quint32 maxAmplitude() const { return m_maxAmplitude; }

    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char* data, qint64 len) override;

signals:
    void update();

private:
    quint32 PeakOf(const char* data, qint64 len) const;
    quint32 SampleAt(const uchar* sample) const;

    const QAudioFormat m_format;
    quint32 m_maxAmplitude = 0;
    double m_level = 0.0;
};
