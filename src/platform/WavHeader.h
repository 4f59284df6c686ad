#pragma once

#include <QtGlobal>

class QDataStream;

// The header of a PCM WAV file: the RIFF chunk, the format chunk and the
// start of the data chunk, written little-endian into `out`.
constexpr int kWavHeaderBytes = 44;

void WriteWavHeader(QDataStream& out, quint16 channels, quint32 sampleRate, quint16 bitsPerSample,
    quint32 dataBytes);
