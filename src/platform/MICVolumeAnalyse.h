#pragma once

#include <QAudioFormat>
#include <QIODevice>

// A write-only device that a capture pushes PCM into. It keeps none of the
// audio: each write yields the block's peak as a level from 0.0 to 1.0 of
// the largest amplitude the format carries, announced by update(). The
// device-check wizard meters its microphone with it. GUI thread.
class MICVolumeAnalyse : public QIODevice
{
    Q_OBJECT

public:
    MICVolumeAnalyse(const QAudioFormat& format, QObject* parent);

    // Opens write-only; call before handing the device to the capture.
    void Start();
    void Stop();
    double GetLevel() const { return m_dLevel; }
    const QAudioFormat& Format() const { return m_format; }
    // How much audio the last write held, in microseconds.
    qint64 LastDurationUs() const { return m_qLastDurationUs; }

    // The largest sample value of `format`; 0 for a format not read here.
    static quint32 MaxAmplitude(const QAudioFormat& format);

signals:
    // After every write, whether or not a level was computed.
    void update();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    quint32 Peak(const char* data, qint64 len) const;
    quint32 SampleValue(const uchar* sample) const;

    QAudioFormat m_format;
    quint32 m_dwMaxAmplitude;
    double m_dLevel = 0.0;
    qint64 m_qLastDurationUs = 0;
};

// The tool bar's analyser behaves exactly alike.
using AudioInfo = MICVolumeAnalyse;
