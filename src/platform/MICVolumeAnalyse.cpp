/*
 * Measures the loudness of PCM blocks as they are written. writeData finds the largest sample
 * magnitude through Peak and SampleValue, divides it by the format's maximum, which is fixed at
 * construction, and then emits update(). The level and duration describe the latest block only and
 * are overwritten by the next.
 */
#include "platform/MICVolumeAnalyse.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// |value| of a signed sample; the most negative one counts as full scale.
quint32 Magnitude(qint64 value)
{
    // Working in 64 bits lets -2147483648 be negated to 2147483648, which a 32-bit int cannot
    // hold.
    return quint32(qMin<qint64>(value < 0 ? -value : value, std::numeric_limits<quint32>::max()));
}

// A float sample scaled to the 32-bit range. Clipped input (|x| > 1, or
// not a number) would overflow the integer conversion, so it is clamped.
quint32 FloatMagnitude(float sample)
{
    if (!std::isfinite(sample))
        return std::isnan(sample) ? 0u : quint32(2147483648.0);
    // A sample of 0.5 gives 1073741824. Full scale gives 2147483648, one above the format's
    // maximum, which writeData trims to a level of 1.0.
    const double scaled = std::fabs(double(qBound(-1.0f, sample, 1.0f))) * 2147483648.0;
    return quint32(scaled);
}

} // namespace

MICVolumeAnalyse::MICVolumeAnalyse(const QAudioFormat& format, QObject* parent)
    : QIODevice(parent)
    , m_format(format)
    , m_dwMaxAmplitude(MaxAmplitude(format))
{ }

// A size or sample type without a case, such as 24 bits, gives 0, which makes writeData skip the
// level and avoids dividing by zero.
quint32 MICVolumeAnalyse::MaxAmplitude(const QAudioFormat& format)
{
    const bool isSigned = format.sampleType() == QAudioFormat::SignedInt;
    const bool isUnsigned = format.sampleType() == QAudioFormat::UnSignedInt;
    switch (format.sampleSize()) {
    case 8:
        return isSigned ? 127u : isUnsigned ? 255u : 0u;
    case 16:
        return isSigned ? 32767u : isUnsigned ? 65535u : 0u;
    case 32:
        if (isSigned || format.sampleType() == QAudioFormat::Float)
            return 2147483647u;
        return isUnsigned ? 4294967295u : 0u;
    default:
        return 0u;
    }
}

void MICVolumeAnalyse::Start()
{
    // Checking the microphone again starts the same capture again.
    if (!isOpen())
        open(QIODevice::WriteOnly);
}

void MICVolumeAnalyse::Stop()
{
    // The last level and duration stay readable after closing.
    close();
}

qint64 MICVolumeAnalyse::readData(char*, qint64)
{
    return 0;
}

qint64 MICVolumeAnalyse::writeData(const char* data, qint64 len)
{
    if (m_dwMaxAmplitude != 0) {
        // The negative range reaches one further than the positive: a 16-bit -32768 has magnitude
        // 32768 and is cut to 32767, so the level never exceeds 1.0.
        const quint32 peak = qMin(Peak(data, len), m_dwMaxAmplitude);
        m_dLevel = double(peak) / m_dwMaxAmplitude;
    }
    m_qLastDurationUs
        = m_format.durationForBytes(qint32(qMin<qint64>(len, std::numeric_limits<qint32>::max())));
    // Emitted last, so that a receiver reads this block's values. The whole length is then
    // reported as consumed.
    emit update();
    return len;
}

quint32 MICVolumeAnalyse::Peak(const char* data, qint64 len) const
{
    const int bytesPerSample = m_format.sampleSize() / 8;
    const qint64 bytesPerFrame = qint64(m_format.channelCount()) * bytesPerSample;
    if (bytesPerFrame <= 0)
        return 0;
    // Dividing first drops an incomplete frame at the end: 10 bytes of 16-bit stereo are two
    // frames of 4 bytes, so 4 samples are read and 2 bytes ignored.
    const qint64 samples = len / bytesPerFrame * m_format.channelCount();
    const auto* at = reinterpret_cast<const uchar*>(data);
    quint32 peak = 0;
    for (qint64 i = 0; i < samples; ++i, at += bytesPerSample)
        peak = qMax(peak, SampleValue(at));
    return peak;
}

quint32 MICVolumeAnalyse::SampleValue(const uchar* sample) const
{
    const bool little = m_format.byteOrder() == QAudioFormat::LittleEndian;
    switch (m_format.sampleSize()) {
    case 8:
        if (m_format.sampleType() == QAudioFormat::UnSignedInt)
            return *sample;
        return Magnitude(qint8(*sample));
    case 16: {
        const quint16 raw
            = little ? qFromLittleEndian<quint16>(sample) : qFromBigEndian<quint16>(sample);
        if (m_format.sampleType() == QAudioFormat::UnSignedInt)
            return raw;
        // The cast reads the same bits as signed, so 0xFFFF becomes -1 with magnitude 1 rather
        // than 65535.
        return Magnitude(qint16(raw));
    }
    case 32: {
        if (m_format.sampleType() == QAudioFormat::Float) {
            float value;
            // Copied bytewise because the sample pointer need not be aligned for a float.
            std::memcpy(&value, sample, sizeof value);
            return FloatMagnitude(value);
        }
        const quint32 raw
            = little ? qFromLittleEndian<quint32>(sample) : qFromBigEndian<quint32>(sample);
        if (m_format.sampleType() == QAudioFormat::UnSignedInt)
            return raw;
        return Magnitude(qint32(raw));
    }
    default:
        return 0;
    }
}
