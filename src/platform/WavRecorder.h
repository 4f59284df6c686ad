#pragma once

#include "platform/MicrophoneReader.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QVector>

// Records a microphone into a WAV file (16-bit PCM, mono), with the sound
// of other sources (the participants heard) mixed in where it belongs in
// time. The file is as long as the recording ran: what no source delivered
// (no device, a slow start, the last buffer) is silence, what arrived ahead
// of time is left out. GUI thread; the microphone is read on a thread of
// its own (`open` opens it there instead of the device given to Start).
class WavRecorder : public QObject
{
public:
    explicit WavRecorder(MicrophoneReader::Opener open = {});
    ~WavRecorder() override;

    // 0 when the file is open and the recording runs; -1 when the file
    // cannot be written. A null `device` records silence.
    int Start(const QString& path, const QAudioDeviceInfo& device, int sampleRate);
    void Stop();
    bool IsRecording() const { return m_file.isOpen(); }
    // Adds a piece of `source`'s sound (16-bit mono samples at `sampleRate`)
    // to the recording, after that source's previous piece; a new source, or
    // one that paused, comes in at the present. Source 0 is the microphone.
    // Ignored while no recording runs.
    void MixIn(qint64 source, int sampleRate, const QByteArray& samples);

private:
    // Where a source's next piece goes, in frames of the file.
    struct Source
    {
        qint64 start = 0;
        qint64 frames = 0; // delivered at the source's own rate
        int sampleRate = 0;
    };

    void WriteHeader();
    qint64 BytesFor(qint64 ms) const;
    qint64 FrameAt(const Source& source) const;
    // Writes what is mixed up to frame `end` to the file.
    void Flush(qint64 end);

    MicrophoneReader::Opener m_fnOpen;
    QFile m_file;
    QAudioFormat m_format;
    MicrophoneReader* m_pMicrophone = nullptr;
    QElapsedTimer m_clock;
    qint64 m_dwDataBytes = 0;
    QHash<qint64, Source> m_mapSources;
    QVector<qint32> m_vecMix; // the frames from m_dwFlushed on, summed
    qint64 m_dwFlushed = 0; // frames written to the file
};
