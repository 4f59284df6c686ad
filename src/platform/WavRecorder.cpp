#include "platform/WavRecorder.h"

#include "core/PrivateFiles.h"
#include "platform/WavHeader.h"

#include <QDataStream>
#include <QDebug>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int kSampleBytes = 2;
// Sound arrives late (a network's jitter buffer, a device's blocks): the
// mix is written this long after its time, so that late pieces still meet
// the others.
constexpr qint64 kMixDelayMs = 500;

qint16 Clipped(qint32 sum)
{
    return qint16(std::clamp<qint32>(
        sum, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

} // namespace

WavRecorder::WavRecorder(MicrophoneReader::Opener open)
    : m_fnOpen(std::move(open))
{ }

WavRecorder::~WavRecorder()
{
    Stop();
}

int WavRecorder::Start(const QString& path, const QAudioDeviceInfo& device, int sampleRate)
{
    Stop();
    m_file.setFileName(path);
    if (!PrivateFiles::OpenForWriting(m_file, QIODevice::WriteOnly | QIODevice::Truncate)) {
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
    m_mapSources.clear();
    m_vecMix.clear();
    m_dwFlushed = 0;
    WriteHeader();
    if (m_fnOpen || (!device.isNull() && device.isFormatSupported(m_format))) {
        m_pMicrophone = MicrophoneReader::Open(
            m_fnOpen ? m_fnOpen : MicrophoneReader::DeviceOpener(device, m_format));
        connect(m_pMicrophone, &MicrophoneReader::Piece, this,
            [this](const QByteArray& samples) { MixIn(0, m_format.sampleRate(), samples); });
    } else {
        qDebug() << "Recording: no microphone takes" << sampleRate << "Hz; recording silence";
    }
    // The recording runs from here, not from before its reader's thread
    // started; the microphone comes in at the present once it is open,
    // which can take a while on a busy sound server.
    m_clock.start();
    return 0;
}

void WavRecorder::Stop()
{
    if (!m_file.isOpen())
        return;
    if (m_pMicrophone) {
        disconnect(m_pMicrophone, nullptr, this, nullptr);
        std::exchange(m_pMicrophone, nullptr)->Close();
    }
    Flush(m_dwFlushed + m_vecMix.size());
    // Devices deliver in blocks, some ahead of time: the file holds what
    // fits the time the recording ran, silence where the device gave less.
    const qint64 expected = BytesFor(m_clock.elapsed());
    if (m_dwDataBytes < expected)
        m_file.write(QByteArray(int(expected - m_dwDataBytes), '\0'));
    else
        m_file.resize(kWavHeaderBytes + expected);
    m_dwDataBytes = expected;
    m_file.seek(0);
    WriteHeader();
    m_file.close();
}

qint64 WavRecorder::FrameAt(const Source& source) const
{
    return source.start + source.frames * m_format.sampleRate() / source.sampleRate;
}

// Each piece is brought to the file's rate by linear interpolation and
// added to what the other sources put at the same frames. A source running
// ahead of the clock loses what is too early, so the mix stays short.
void WavRecorder::MixIn(qint64 source, int sampleRate, const QByteArray& samples)
{
    const qint64 count = samples.size() / kSampleBytes;
    if (!IsRecording() || sampleRate <= 0 || count == 0)
        return;
    const qint64 now = BytesFor(m_clock.elapsed()) / kSampleBytes;
    Source& at = m_mapSources[source];
    if (at.sampleRate != sampleRate || FrameAt(at) < m_dwFlushed) {
        const qint64 length = count * m_format.sampleRate() / sampleRate;
        at = Source { std::max(m_dwFlushed, now - length), 0, sampleRate };
    }
    const qint64 delay = BytesFor(kMixDelayMs) / kSampleBytes;
    const qint64 first = FrameAt(at);
    if (first > now + delay)
        return; // delivered ahead of time
    at.frames += count;
    const qint64 end = FrameAt(at);
    if (end - m_dwFlushed > m_vecMix.size())
        m_vecMix.resize(int(end - m_dwFlushed));
    const auto* in = reinterpret_cast<const qint16*>(samples.constData());
    const double step = double(sampleRate) / m_format.sampleRate();
    const double offset = double(first - at.start) * step - double(at.frames - count);
    for (qint64 frame = first; frame < end; ++frame) {
        const double x = std::clamp(offset + double(frame - first) * step, 0.0, double(count - 1));
        const qint64 left = qint64(x);
        const qint64 right = std::min(left + 1, count - 1);
        const double mixed = in[left] + (x - double(left)) * (in[right] - in[left]);
        m_vecMix[int(frame - m_dwFlushed)] += qint32(mixed);
    }
    Flush(now - delay);
}

void WavRecorder::Flush(qint64 end)
{
    const qint64 frames = end - m_dwFlushed;
    if (frames <= 0)
        return;
    QByteArray out(int(frames * kSampleBytes), '\0');
    auto* samples = reinterpret_cast<qint16*>(out.data());
    const int mixed = int(std::min<qint64>(frames, m_vecMix.size()));
    for (int i = 0; i < mixed; ++i)
        samples[i] = Clipped(m_vecMix.at(i));
    m_vecMix.remove(0, mixed);
    m_dwFlushed = end;
    const qint64 written = m_file.write(out);
    if (written > 0)
        m_dwDataBytes += written;
}

qint64 WavRecorder::BytesFor(qint64 ms) const
{
    const qint64 blockAlign = m_format.bytesPerFrame();
    return ms * m_format.sampleRate() / 1000 * blockAlign;
}

void WavRecorder::WriteHeader()
{
    QDataStream out(&m_file);
    WriteWavHeader(out, quint16(m_format.channelCount()), quint32(m_format.sampleRate()),
        quint16(m_format.sampleSize()), quint32(m_dwDataBytes));
}
