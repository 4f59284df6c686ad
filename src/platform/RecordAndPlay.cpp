#include "platform/RecordAndPlay.h"

#include <QAudioInput>
#include <QAudioOutput>
#include <QtEndian>

#include <limits>

namespace {

constexpr int kBufferBytes = 28000;

QAudioFormat LoopbackFormat()
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

// Each sample after the first leans on the one before it, already smoothed;
// then the volume scales it within the 16-bit range.
void Process(char* data, qint64 bytes, int volume)
{
    const qint64 count = bytes / 2;
    int previous = 0;
    for (qint64 i = 0; i < count; ++i) {
        char* at = data + 2 * i;
        int sample = qFromLittleEndian<qint16>(at);
        if (i > 0)
            sample = int(0.667 * previous + 0.333 * sample);
        previous = sample;
        qToLittleEndian(RecordAndPlay::Gain(sample, volume), at);
    }
}

} // namespace

RecordAndPlay::RecordAndPlay()
    : m_inputDevice(QAudioDeviceInfo::defaultInputDevice())
    , m_outputDevice(QAudioDeviceInfo::defaultOutputDevice())
    , m_format(LoopbackFormat())
    , m_buffer(kBufferBytes, '\0')
{
    if (!m_inputDevice.isFormatSupported(m_format))
        m_format = m_inputDevice.nearestFormat(m_format);
    if (!m_outputDevice.isFormatSupported(m_format))
        m_format = m_outputDevice.nearestFormat(m_format);
    CreateAudioInput();
    CreateAudioOutput();
}

qint16 RecordAndPlay::Gain(int sample, int volume)
{
    const qint64 scaled = qint64(sample) * volume / kUnityVolume;
    return qint16(qBound<qint64>(
        std::numeric_limits<qint16>::min(), scaled, std::numeric_limits<qint16>::max()));
}

// Audio objects may handle queued events while they are deleted: a running
// one is stopped and deleted once control is back in the event loop.
void RecordAndPlay::CreateAudioInput()
{
    if (m_pInput) {
        m_pInput->stop();
        m_pInput->deleteLater();
    }
    m_pInputStream = nullptr;
    m_pInput = new QAudioInput(m_inputDevice, m_format, this);
}

void RecordAndPlay::CreateAudioOutput()
{
    if (m_pOutput) {
        m_pOutput->stop();
        m_pOutput->deleteLater();
    }
    m_pOutputStream = nullptr;
    m_pOutput = new QAudioOutput(m_outputDevice, m_format, this);
}

qint64 RecordAndPlay::Pump(QIODevice& in, QIODevice& out, QByteArray& buffer, int volume)
{
    const qint64 wanted
        = qMin<qint64>(qMin<qint64>(in.bytesAvailable(), kBlockBytes), buffer.size()) & ~qint64(1);
    const qint64 read = in.read(buffer.data(), wanted);
    // A short read leaves older bytes behind it in the buffer: only what
    // was read now goes out, in whole samples.
    const qint64 samplesBytes = read & ~qint64(1);
    if (samplesBytes <= 0)
        return 0;
    Process(buffer.data(), samplesBytes, volume);
    return out.write(buffer.constData(), samplesBytes);
}

void RecordAndPlay::ReadMore()
{
    if (!m_pInput || !m_pInputStream || !m_pOutputStream)
        return;
    Pump(*m_pInputStream, *m_pOutputStream, m_buffer, m_dwVolume);
}

void RecordAndPlay::OnRecordPlayStart()
{
    m_pOutputStream = m_pOutput->start();
    m_pInputStream = m_pInput->start();
    if (m_pInputStream)
        connect(m_pInputStream, &QIODevice::readyRead, this, &RecordAndPlay::ReadMore);
}

void RecordAndPlay::OnRecordPlayStop()
{
    m_pOutput->stop();
    m_pInput->stop();
    m_pInputStream = nullptr;
    m_pOutputStream = nullptr;
}
