#include "platform/AudioFileMixer.h"

#include <QAudioDecoder>
#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>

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
    Stop();
}

int AudioFileMixer::Start(const QString& path, const QAudioDeviceInfo& output, int cycles)
{
    Stop();
    if (!QFileInfo(path).isFile()) {
        qWarning() << "Audio mixing: no file" << path;
        return -1;
    }
    m_device = output;
    m_dwCyclesLeft = cycles;
    m_bPaused = false;
    m_pDecoder = std::make_unique<QAudioDecoder>();
    m_pDecoder->setAudioFormat(m_format);
    m_pDecoder->setSourceFilename(path);
    connect(m_pDecoder.get(), &QAudioDecoder::bufferReady, this, &AudioFileMixer::OnBufferReady);
    connect(m_pDecoder.get(), &QAudioDecoder::finished, this, &AudioFileMixer::OnDecodingFinished);
    connect(m_pDecoder.get(), QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error), this,
        &AudioFileMixer::OnDecodingFailed);
    connect(m_pDecoder.get(), &QAudioDecoder::durationChanged, this, [this](qint64 ms) {
        if (ms > 0)
            m_dwDurationMs = int(ms);
    });
    m_pDecoder->start();
    return 0;
}

void AudioFileMixer::Stop()
{
    if (m_pOutput)
        m_pOutput->stop();
    m_pOutput.reset();
    m_pDecoder.reset();
    close();
    m_pcm.clear();
    m_dwReadPos = 0;
    m_dwDurationMs = -1;
}

void AudioFileMixer::Pause()
{
    m_bPaused = true;
    if (m_pOutput)
        m_pOutput->suspend();
}

void AudioFileMixer::Resume()
{
    m_bPaused = false;
    if (m_pOutput)
        m_pOutput->resume();
    else if (!m_pDecoder && !m_pcm.isEmpty())
        StartOutput();
}

void AudioFileMixer::SetVolume(int percent)
{
    m_dwVolume = qBound(0, percent, 100);
    if (m_pOutput)
        m_pOutput->setVolume(m_dwVolume / 100.0);
}

int AudioFileMixer::PositionMs() const
{
    const int bytesPerSecond = m_format.bytesForDuration(1000000);
    qint64 played = m_dwReadPos;
    if (m_pOutput)
        played -= m_pOutput->bufferSize() - m_pOutput->bytesFree();
    return int(qMax<qint64>(0, played) * 1000 / bytesPerSecond);
}

void AudioFileMixer::Seek(int ms)
{
    m_dwReadPos = qBound<qint64>(0, BytesFor(ms), m_pcm.size());
}

qint64 AudioFileMixer::BytesFor(qint64 ms) const
{
    return m_format.bytesForDuration(ms * 1000) / m_format.bytesPerFrame()
        * m_format.bytesPerFrame();
}

void AudioFileMixer::OnBufferReady()
{
    while (m_pDecoder && m_pDecoder->bufferAvailable()) {
        const QAudioBuffer buffer = m_pDecoder->read();
        m_pcm.append(buffer.constData<char>(), buffer.byteCount());
    }
}

void AudioFileMixer::OnDecodingFinished()
{
    OnBufferReady();
    m_pDecoder.release()->deleteLater();
    m_dwDurationMs = int(qint64(m_pcm.size()) * 1000 / m_format.bytesForDuration(1000000));
    if (m_pcm.isEmpty()) {
        qWarning() << "Audio mixing: the file holds no sound";
        return;
    }
    if (!m_bPaused)
        StartOutput();
}

void AudioFileMixer::OnDecodingFailed()
{
    qWarning() << "Audio mixing: the file cannot be decoded:" << m_pDecoder->errorString();
    m_pDecoder.release()->deleteLater();
    m_pcm.clear();
}

void AudioFileMixer::StartOutput()
{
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
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_dwReadPos >= m_pcm.size()) {
            if (m_dwCyclesLeft == 1 || m_dwCyclesLeft == 0)
                break;
            if (m_dwCyclesLeft > 1)
                --m_dwCyclesLeft;
            m_dwReadPos = 0;
        }
        const qint64 chunk = qMin(maxSize - copied, qint64(m_pcm.size()) - m_dwReadPos);
        memcpy(data + copied, m_pcm.constData() + m_dwReadPos, size_t(chunk));
        copied += chunk;
        m_dwReadPos += chunk;
    }
    return copied;
}

qint64 AudioFileMixer::writeData(const char*, qint64)
{
    return -1;
}
