/*
 * Turns raw sample buffers into a level between 0 and 1. Each write scans its buffer for the
 * largest absolute sample, divides it by the largest value of the format, stores the result for
 * level() and then emits update(), so a directly connected slot reads the level of the buffer just
 * written. start() must open the device before QIODevice passes writes on.
 */
#include "platform/AudioInfo.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

quint32 LargestSample(const QAudioFormat& format)
{
    const bool isSigned = format.sampleType() == QAudioFormat::SignedInt;
    switch (format.sampleSize()) {
    case 8:
        return isSigned ? 127 : 255;
    case 16:
        return isSigned ? 32767 : 65535;
    case 32:
        return format.sampleType() == QAudioFormat::UnSignedInt ? 0xffffffffu : 0x7fffffffu;
    // Other sizes, such as 24 bits, give 0, which makes writeData skip the measuring and leave the
    // level as it was.
    default:
        return 0;
    }
}

template <typename T> T Read(const uchar* sample, bool littleEndian)
{
    return littleEndian ? qFromLittleEndian<T>(sample) : qFromBigEndian<T>(sample);
}

} // namespace

AudioInfo::AudioInfo(const QAudioFormat& format, QObject* parent)
    : QIODevice(parent)
    , m_format(format)
    , m_maxAmplitude(LargestSample(format))
{ }

void AudioInfo::start()
{
    open(QIODevice::WriteOnly);
}

void AudioInfo::stop()
{
    close();
}

qint64 AudioInfo::readData(char*, qint64)
{
    return 0;
}

qint64 AudioInfo::writeData(const char* data, qint64 len)
{
    if (m_maxAmplitude) {
        // Signed formats reach one further below zero than above: an 8-bit -128 has the absolute
        // value 128, is cut to 127 and gives exactly 1.0.
        const quint32 peak = std::min(PeakOf(data, len), m_maxAmplitude);
        m_level = double(peak) / m_maxAmplitude;
    }
    emit update();
    return len;
}

quint32 AudioInfo::PeakOf(const char* data, qint64 len) const
{
    const int bytes = m_format.sampleSize() / 8;
    quint32 peak = 0;
    const auto* sample = reinterpret_cast<const uchar*>(data);
    // A sample cut off at the end is left out: 5 bytes of 16-bit audio give two samples. The step
    // must not be 0, or the loop would not end; writeData calls this only for sizes that
    // LargestSample knows.
    for (qint64 at = 0; at + bytes <= len; at += bytes)
        peak = std::max(peak, SampleAt(sample + at));
    return peak;
}

// The absolute value of one sample. Unsigned samples count from zero, as
// the largest value of their format does.
quint32 AudioInfo::SampleAt(const uchar* sample) const
{
    const bool little = m_format.byteOrder() == QAudioFormat::LittleEndian;
    const bool isSigned = m_format.sampleType() == QAudioFormat::SignedInt;
    switch (m_format.sampleSize()) {
    case 8:
        return isSigned ? quint32(std::abs(int(qint8(*sample)))) : *sample;
    case 16:
        return isSigned ? quint32(std::abs(int(Read<qint16>(sample, little))))
                        : Read<quint16>(sample, little);
    case 32:
        if (m_format.sampleType() == QAudioFormat::Float) {
            const quint32 bits = Read<quint32>(sample, little);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            // Scaled to the range of a signed 32-bit sample, so 0.5 gives 1073741823; louder
            // values count as 1.0.
            return quint32(std::min(1.0, double(std::fabs(value))) * 0x7fffffff);
        }
        // Widened first, as the absolute value of -2147483648 does not fit in a signed 32-bit
        // integer.
        return isSigned ? quint32(std::llabs(qint64(Read<qint32>(sample, little))))
                        : Read<quint32>(sample, little);
    default:
        return 0;
    }
}
