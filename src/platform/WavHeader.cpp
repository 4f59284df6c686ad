/*
 * Writes the 44 header bytes in file order and leaves the stream set to little-endian.
 */
#include "platform/WavHeader.h"

#include <QDataStream>

void WriteWavHeader(QDataStream& out, quint16 channels, quint32 sampleRate, quint16 bitsPerSample,
    quint32 dataBytes)
{
    const quint16 blockAlign = quint16(channels * bitsPerSample / 8);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 1000 data bytes give 44 - 8 + 1000 = 1036.
    out << quint32(kWavHeaderBytes - 8 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << channels << sampleRate << quint32(sampleRate * blockAlign)
        << blockAlign << bitsPerSample;
    out.writeRawData("data", 4);
    out << dataBytes;
}
