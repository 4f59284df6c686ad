#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// Writes `image` as an 8-bit RGBA PNG with every row stored unfiltered.
// Qt's writer lets libpng choose a filter per row, and on the smooth
// gradients of the drawn pictures it chooses Paeth, which libpng undoes one
// byte at a time: the login background alone then cost the client's
// start-up about 37 million instructions to decode, against about 10
// million this way; and the drawn pictures (smooth, or flat with few
// colours) come out smaller. The pixels are the same either way.
bool WritePng(const QString& file, const QImage& image);

// A whole PNG file from its 13-byte header chunk's data and its rows, each
// row its filter byte first, compressed as one data chunk. The tests build
// their hostile pictures with it too.
QByteArray PngFile(const QByteArray& header, const QByteArray& rows);

// The CRC-32 of a PNG chunk (over its type and data).
quint32 PngCrc(const QByteArray& bytes);
