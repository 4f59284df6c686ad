#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Picture files as a hostile participant serves them: a few bytes to a
// hundred kilobytes that declare a picture of gigabytes.
namespace nvclass::test {

// A real, decodable PNG of `size` pixels, black and white, compressed from
// rows of zeros: 30000 x 30000 makes about 110 KB. Written once to `path`.
// Interlaced (Adam7), its passes need the whole picture at once.
bool WriteBombPng(const QString& path, const QSize& size, bool interlaced = false);

// A GIF of one 1 x 1 frame on a logical screen of `screen`, which its
// decoder allocates whole: 62 bytes.
QByteArray GifOnScreen(const QSize& screen);

} // namespace nvclass::test
