/*
 * Writes the header, then computes the tone sample by sample straight into the file's stream.
 */
#include "WavWriter.h"

#include "platform/WavHeader.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cmath>

bool WriteToneWav(const QString& file, int frequencyHz, int durationMs, int sampleRate)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Multiplied in 64 bits, as at 44100 Hz an int would overflow past about 48 seconds.
    const quint32 samples = quint32(qint64(sampleRate) * durationMs / 1000);
    const quint32 dataBytes = samples * 2;
    QDataStream stream(&out);
    WriteWavHeader(stream, 1, quint32(sampleRate), 16, dataBytes);
    const double fade = sampleRate * 0.02;
    for (quint32 i = 0; i < samples; ++i) {
        // At 44100 Hz the fade lasts 882 samples: sample 441 gets 0.5, and a tone under 1764
        // samples never reaches 1.0.
        const double envelope = std::min({ 1.0, i / fade, (samples - i) / fade });
        const double value = std::sin(2 * M_PI * frequencyHz * i / sampleRate) * envelope * 0.6;
        stream << qint16(std::lround(value * 32767));
    }
    return stream.status() == QDataStream::Ok;
}
