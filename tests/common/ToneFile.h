#pragma once

#include <QString>

namespace nvclass::test {

// Writes a stereo 16-bit WAV file at 44.1 kHz of a sine tone of `hertz`,
// `ms` long, at about a third of full scale. False when it cannot be written.
bool WriteTone(const QString& path, int ms, int hertz);

} // namespace nvclass::test
