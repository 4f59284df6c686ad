/*
 * Walks a WAVE file's chunks up to the samples and then serves just those bytes through QIODevice.
 * open() parses the header, which sets the format and the count of sample bytes left. Reads lower
 * that count, so reading stops where the data chunk ends even when more chunks follow. open()
 * calls close() first, so a source can be opened again from the start.
 */
#include "platform/WavSource.h"

#include <QtEndian>

namespace {

constexpr int kChunkHeader = 8;
constexpr int kPcmFormatBytes = 16;
constexpr quint16 kPcm = 1;

bool ReadChunkHeader(QIODevice& file, QByteArray* id, quint32* size)
{
    const QByteArray header = file.read(kChunkHeader);
    if (header.size() != kChunkHeader)
        return false;
    *id = header.left(4);
    *size = qFromLittleEndian<quint32>(header.constData() + 4);
    return true;
}

bool ReadPcmFormat(const QByteArray& chunk, QAudioFormat* format)
{
    if (chunk.size() < kPcmFormatBytes || qFromLittleEndian<quint16>(chunk.constData()) != kPcm)
        return false;
    const quint16 channels = qFromLittleEndian<quint16>(chunk.constData() + 2);
    const quint32 rate = qFromLittleEndian<quint32>(chunk.constData() + 4);
    const quint16 bits = qFromLittleEndian<quint16>(chunk.constData() + 14);
    if (channels == 0 || rate == 0 || (bits != 8 && bits != 16 && bits != 32))
        return false;
    format->setSampleRate(int(rate));
    format->setChannelCount(channels);
    format->setSampleSize(bits);
    // WAVE keeps 8-bit samples unsigned and wider ones signed.
    format->setSampleType(bits == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    format->setByteOrder(QAudioFormat::LittleEndian);
    format->setCodec(QStringLiteral("audio/pcm"));
    return true;
}

} // namespace

WavSource::WavSource(const QString& path, QObject* parent)
    : QIODevice(parent)
    , m_file(path)
{ }

bool WavSource::ReadHeader(QIODevice& file, QAudioFormat* format, qint64* dataBytes)
{
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    QByteArray id;
    quint32 size = 0;
    while (ReadChunkHeader(file, &id, &size)) {
        // The size in the header may exceed what is there, as in a recording cut short, so the
        // count is held to the bytes left in the file.
        if (id == "data") {
            *dataBytes = qMin<qint64>(size, file.size() - file.pos());
            return haveFormat;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 6. The pad byte itself may be
        // missing at the file's end.
        const QByteArray body = file.read(size + (size & 1));
        if (body.size() < qint64(size))
            return false;
        if (id == "fmt ")
            haveFormat = ReadPcmFormat(body, format);
    }
    return false;
}

bool WavSource::open(OpenMode mode)
{
    close();
    if (mode != QIODevice::ReadOnly || !m_file.open(QIODevice::ReadOnly))
        return false;
    if (!ReadHeader(m_file, &m_format, &m_llLeft)) {
        m_file.close();
        return false;
    }
    return QIODevice::open(mode);
}

void WavSource::close()
{
    m_file.close();
    m_llLeft = 0;
    QIODevice::close();
}

qint64 WavSource::bytesAvailable() const
{
    // The base class counts what QIODevice has already buffered, which m_llLeft no longer
    // includes.
    return m_llLeft + QIODevice::bytesAvailable();
}

qint64 WavSource::readData(char* data, qint64 maxSize)
{
    const qint64 read = m_file.read(data, qMin(maxSize, m_llLeft));
    if (read > 0)
        m_llLeft -= read;
    return read;
}

qint64 WavSource::writeData(const char*, qint64)
{
    return -1;
}
