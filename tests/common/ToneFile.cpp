#include "ToneFile.h"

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
    const quint32 frames = quint32(qint64(kRate) * ms / 1000);
    const quint32 bytes = frames * 4;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(kRate) << quint32(kRate * 4)
        << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (quint32 i = 0; i < frames; ++i) {
        const qint16 sample = qint16(12000 * std::sin(2 * M_PI * hertz * i / kRate));
        out << sample << sample;
    }
    return out.status() == QDataStream::Ok;
}

} // namespace nvclass::test
