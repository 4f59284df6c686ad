#include "platform/WavRecorder.h"

#include <QAudioInput>
#include <QDataStream>
#include <QDebug>

namespace {

constexpr int kHeaderBytes = 44;

} // namespace

WavRecorder::WavRecorder() = default;

WavRecorder::~WavRecorder()
{
    Stop();
}

int WavRecorder::Start(const QString& path, const QAudioDeviceInfo& device, int sampleRate)
{
    Stop();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Recording: cannot write" << path << m_file.errorString();
        return -1;
    }
    m_format.setSampleRate(sampleRate);
    m_format.setChannelCount(1);
    m_format.setSampleSize(16);
    m_format.setSampleType(QAudioFormat::SignedInt);
    m_format.setByteOrder(QAudioFormat::LittleEndian);
    m_format.setCodec(QStringLiteral("audio/pcm"));
    m_dwDataBytes = 0;
    WriteHeader();
    open(QIODevice::WriteOnly);
    if (!device.isNull() && device.isFormatSupported(m_format)) {
        m_pInput = std::make_unique<QAudioInput>(device, m_format);
        m_pInput->start(this);
    } else {
        qDebug() << "Recording: no microphone takes" << sampleRate << "Hz; recording silence";
    }
    m_clock.start();
    return 0;
}

void WavRecorder::Stop()
{
    if (!m_file.isOpen())
        return;
    if (m_pInput)
        m_pInput->stop();
    m_pInput.reset();
    close();
    // Devices deliver in blocks, some ahead of time: the file holds what
    // fits the time the recording ran, silence where the device gave less.
    const qint64 expected = BytesFor(m_clock.elapsed());
    if (m_dwDataBytes < expected)
        m_file.write(QByteArray(int(expected - m_dwDataBytes), '\0'));
    else
        m_file.resize(kHeaderBytes + expected);
    m_dwDataBytes = expected;
    m_file.seek(0);
    WriteHeader();
    m_file.close();
}

qint64 WavRecorder::readData(char*, qint64)
{
    return -1;
}

qint64 WavRecorder::writeData(const char* data, qint64 size)
{
    const qint64 written = m_file.write(data, size);
    if (written > 0)
        m_dwDataBytes += written;
    return size;
}

qint64 WavRecorder::BytesFor(qint64 ms) const
{
    const qint64 blockAlign = m_format.bytesPerFrame();
    return ms * m_format.sampleRate() / 1000 * blockAlign;
}

void WavRecorder::WriteHeader()
{
    QDataStream out(&m_file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(m_dwDataBytes);
    const quint16 blockAlign = quint16(m_format.bytesPerFrame());
    out.writeRawData("RIFF", 4);
    out << quint32(kHeaderBytes - 8 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(m_format.channelCount())
        << quint32(m_format.sampleRate()) << quint32(m_format.sampleRate() * blockAlign)
        << blockAlign << quint16(m_format.sampleSize());
    out.writeRawData("data", 4);
    out << dataBytes;
}
