/*
 * Writes a WAV header with the data size worked out beforehand, then the sine, frame by frame, the
 * same sample in both channels.
 */
#include "ToneFile.h"

#include "platform/WavHeader.h"

#include <QDataStream>
#include <QFile>

#include <cmath>

namespace nvclass::test {

bool WriteTone(const QString& path, int ms, int hertz)
{
    constexpr int kRate = 44100;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // In 64 bits, as 44100 * ms outgrows an int beyond about 48 seconds.
    const quint32 frames = quint32(qint64(kRate) * ms / 1000);
    const quint32 bytes = frames * 4;
    QDataStream out(&file);
    WriteWavHeader(out, 2, kRate, 16, bytes);
    for (quint32 i = 0; i < frames; ++i) {
        const qint16 sample = qint16(12000 * std::sin(2 * M_PI * hertz * i / kRate));
        out << sample << sample;
    }
    return out.status() == QDataStream::Ok;
}

} // namespace nvclass::test
