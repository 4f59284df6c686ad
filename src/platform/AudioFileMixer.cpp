/*
 * Decodes a whole file into memory and plays it from there. Decode only starts the work; the
 * decoder's signals then append samples, and OnDecodingFinished marks them ready and opens the
 * output unless the file is pulled or paused. The device reads through readData and a caller's
 * stream through Pull, and both end in Copy, which moves the read position and counts the repeats.
 * The mutex guards the samples and position they share.
 */
#include "platform/AudioFileMixer.h"

#include <QAudioDecoder>
#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

AudioFileMixer::AudioFileMixer()
{
    m_format.setSampleRate(44100);
    m_format.setChannelCount(2);
    m_format.setSampleSize(16);
    m_format.setSampleType(QAudioFormat::SignedInt);
    m_format.setByteOrder(QAudioFormat::LittleEndian);
    m_format.setCodec(QStringLiteral("audio/pcm"));
}

AudioFileMixer::~AudioFileMixer()
{
    // The output reads from this object, so it has to go while the object is still whole.
    Stop();
}

int AudioFileMixer::Start(const QString& path, const QAudioDeviceInfo& output, int cycles)
{
    Stop();
    m_device = output;
    return Decode(path, cycles);
}

int AudioFileMixer::StartPulled(const QString& path, int cycles)
{
    Stop();
    const int result = Decode(path, cycles);
    // Set after Stop(), which clears it, and only on success, so that IsMixing() stays false after
    // a -1.
    m_bPulled = result == 0;
    return result;
}

int AudioFileMixer::Decode(const QString& path, int cycles)
{
    // Checks only that the file exists. One that cannot be decoded still returns 0 and ends in
    // OnDecodingFailed.
    if (!QFileInfo(path).isFile()) {
        qWarning() << "Audio mixing: no file" << path;
        return -1;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_dwCyclesLeft = cycles;
        m_bPaused = false;
    }
    m_pDecoder = std::make_unique<QAudioDecoder>();
    // Asks for the samples in the playing format, since OnBufferReady appends the bytes
    // unconverted.
    m_pDecoder->setAudioFormat(m_format);
    m_pDecoder->setSourceFilename(path);
    connect(m_pDecoder.get(), &QAudioDecoder::bufferReady, this, &AudioFileMixer::OnBufferReady);
    connect(m_pDecoder.get(), &QAudioDecoder::finished, this, &AudioFileMixer::OnDecodingFinished);
    connect(m_pDecoder.get(), QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error), this,
        &AudioFileMixer::OnDecodingFailed);
    connect(m_pDecoder.get(), &QAudioDecoder::durationChanged, this, [this](qint64 ms) {
        // A length reported early serves until OnDecodingFinished works out the exact one from the
        // samples.
        if (ms > 0)
            m_dwDurationMs = int(ms);
    });
    m_pDecoder->start();
    return 0;
}

void AudioFileMixer::Stop()
{
    // The output goes before the lock is taken: readData takes the same mutex, which is not
    // recursive, and the samples must not vanish under a running output.
    if (m_pOutput)
        m_pOutput->stop();
    m_pOutput.reset();
    m_pDecoder.reset();
    close();
    QMutexLocker lock(&m_mutex);
    m_pcm.clear();
    m_dwReadPos = 0;
    m_bDecoded = false;
    m_bPulled = false;
    m_dwDurationMs = -1;
}

void AudioFileMixer::Pause()
{
    {
        QMutexLocker lock(&m_mutex);
        // Stops Pull and keeps OnDecodingFinished from starting the sound; an output already
        // running has to be suspended separately.
        m_bPaused = true;
    }
    if (m_pOutput)
        m_pOutput->suspend();
}

void AudioFileMixer::Resume()
{
    {
        QMutexLocker lock(&m_mutex);
        m_bPaused = false;
    }
    // With no output, decoding may have ended during the pause, in which case playing starts only
    // now.
    if (m_pOutput)
        m_pOutput->resume();
    else if (!m_bPulled && m_bDecoded && !m_pcm.isEmpty())
        StartOutput();
}

void AudioFileMixer::SetVolume(int percent)
{
    {
        QMutexLocker lock(&m_mutex);
        m_dwVolume = qBound(0, percent, 100);
    }
    if (m_pOutput)
        m_pOutput->setVolume(m_dwVolume / 100.0);
}

int AudioFileMixer::PositionMs() const
{
    const int bytesPerSecond = m_format.bytesForDuration(1000000);
    QMutexLocker lock(&m_mutex);
    qint64 played = m_dwReadPos;
    // What the device has taken but not yet played does not count. At 176400 bytes a second,
    // 352800 read with 17640 still buffered gives 1900 ms. Just after a repeat the difference can
    // be negative, hence the floor of zero.
    if (m_pOutput)
        played -= m_pOutput->bufferSize() - m_pOutput->bytesFree();
    return int(qMax<qint64>(0, played) * 1000 / bytesPerSecond);
}

void AudioFileMixer::Seek(int ms)
{
    QMutexLocker lock(&m_mutex);
    // Kept within the samples decoded so far, so a seek during decoding reaches no further than
    // those.
    m_dwReadPos = qBound<qint64>(0, BytesFor(ms), m_pcm.size());
}

qint64 AudioFileMixer::BytesFor(qint64 ms) const
{
    // Whole frames of 4 bytes only, or left and right would be swapped or samples split: 1 ms
    // becomes 44 frames, 176 bytes.
    return m_format.bytesForDuration(ms * 1000) / m_format.bytesPerFrame()
        * m_format.bytesPerFrame();
}

void AudioFileMixer::OnBufferReady()
{
    while (m_pDecoder && m_pDecoder->bufferAvailable()) {
        const QAudioBuffer buffer = m_pDecoder->read();
        // Locked for each buffer separately, so Pull() on another thread waits only for one
        // append.
        QMutexLocker lock(&m_mutex);
        m_pcm.append(buffer.constData<char>(), buffer.byteCount());
    }
}

void AudioFileMixer::OnDecodingFinished()
{
    // Collects what is still waiting before the decoder is let go.
    OnBufferReady();
    // The decoder is sending this very signal, so it may only be deleted later; release() already
    // makes IsMixing() stop counting it.
    m_pDecoder.release()->deleteLater();
    QMutexLocker lock(&m_mutex);
    m_dwDurationMs = int(qint64(m_pcm.size()) * 1000 / m_format.bytesForDuration(1000000));
    if (m_pcm.isEmpty()) {
        qWarning() << "Audio mixing: the file holds no sound";
        return;
    }
    m_bDecoded = true;
    const bool play = !m_bPulled && !m_bPaused;
    // StartOutput may lead to readData, which takes this mutex itself, so it must be free by then.
    lock.unlock();
    if (play)
        StartOutput();
}

void AudioFileMixer::OnDecodingFailed()
{
    qWarning() << "Audio mixing: the file cannot be decoded:" << m_pDecoder->errorString();
    m_pDecoder.release()->deleteLater();
    QMutexLocker lock(&m_mutex);
    // Samples that arrived before the failure are dropped, and m_bDecoded stays false, so nothing
    // plays.
    m_pcm.clear();
}

void AudioFileMixer::StartOutput()
{
    // QAudioOutput reads from this object as a QIODevice, which has to be open first; Stop()
    // closes it again.
    open(QIODevice::ReadOnly);
    m_pOutput = std::make_unique<QAudioOutput>(m_device, m_format);
    m_pOutput->setVolume(m_dwVolume / 100.0);
    connect(m_pOutput.get(), &QAudioOutput::stateChanged, this, [this](QAudio::State state) {
        // Played to the end: the output goes (later: it is the sender); the
        // position stays at the end.
        if (state == QAudio::IdleState && m_dwReadPos >= m_pcm.size())
            m_pOutput.release()->deleteLater();
    });
    m_pOutput->start(this);
}

qint64 AudioFileMixer::readData(char* data, qint64 maxSize)
{
    QMutexLocker lock(&m_mutex);
    return Copy(data, maxSize);
}

// The output device applies the volume itself; here it is applied to the
// samples.
qint64 AudioFileMixer::Pull(char* data, qint64 maxSize)
{
    QMutexLocker lock(&m_mutex);
    if (!m_bPulled || !m_bDecoded || m_bPaused)
        return 0;
    const qint64 copied = Copy(data, maxSize);
    if (m_dwVolume < 100) {
        // Goes through whole 16-bit samples: at volume 50 a sample of 10000 becomes 5000. At 100
        // the loop is skipped and the samples stay as decoded.
        for (qint64 at = 0; at + 1 < copied; at += 2) {
            const int sample = qFromLittleEndian<qint16>(data + at) * m_dwVolume / 100;
            qToLittleEndian<qint16>(qint16(sample), data + at);
        }
    }
    return copied;
}

qint64 AudioFileMixer::Copy(char* data, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_dwReadPos >= m_pcm.size()) {
            // With 3 cycles the count falls to 2 and then 1 at the first two ends, and the third
            // end stops. 0 plays once like 1, and -1 is never lowered, so it repeats without end.
            // That needs at least one sample, which m_bDecoded vouches for.
            if (m_dwCyclesLeft == 1 || m_dwCyclesLeft == 0)
                break;
            if (m_dwCyclesLeft > 1)
                --m_dwCyclesLeft;
            m_dwReadPos = 0;
        }
        // One request may run over the end of the file and go on from its start, so repeats join
        // without a gap.
        const qint64 chunk = qMin(maxSize - copied, qint64(m_pcm.size()) - m_dwReadPos);
        memcpy(data + copied, m_pcm.constData() + m_dwReadPos, size_t(chunk));
        copied += chunk;
        m_dwReadPos += chunk;
    }
    return copied;
}

qint64 AudioFileMixer::writeData(const char*, qint64)
{
    // The device is a source only; writing is refused.
    return -1;
}
