#pragma once

#include <QString>

// Writes a 16-bit mono PCM RIFF/WAVE file of a sine tone that fades in and
// out, so playing it never clicks.
bool WriteToneWav(const QString& file, int frequencyHz, int durationMs, int sampleRate = 44100);
