#include "HostilePictures.h"

#include "PngWriter.h"

#include <QFile>
#include <QtEndian>

namespace nvclass::test {

namespace {

// The bytes of the rows of a one-bit picture: a filter byte and the packed
// pixels a row, of each of the seven passes when interlaced.
qint64 RowBytes(const QSize& size, bool interlaced)
{
    const auto bytes = [](qint64 columns, qint64 rows) {
        return columns > 0 && rows > 0 ? rows * (1 + (columns + 7) / 8) : 0;
    };
    if (!interlaced)
        return bytes(size.width(), size.height());
    // Adam7: first row, first column, row step, column step of each pass.
    const int passes[7][4] = { { 0, 0, 8, 8 }, { 0, 4, 8, 8 }, { 4, 0, 8, 4 }, { 0, 2, 4, 4 },
        { 2, 0, 4, 2 }, { 0, 1, 2, 2 }, { 1, 0, 2, 1 } };
    qint64 total = 0;
    for (const auto& pass : passes) {
        const auto count = [](qint64 length, int first, int step) {
            return length > first ? (length - first + step - 1) / step : 0;
        };
        total += bytes(count(size.width(), pass[1], pass[3]), count(size.height(), pass[0], pass[2]));
    }
    return total;
}

} // namespace

bool WriteBombPng(const QString& path, const QSize& size, bool interlaced)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = 1; // one bit a pixel
    header[9] = 0; // grey
    header[12] = interlaced ? 1 : 0;
    // Every row zero: its filter byte and the packed pixels.
    const QByteArray rows(int(RowBytes(size, interlaced)), '\0');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(PngFile(header, rows));
    return file.error() == QFileDevice::NoError;
}

QByteArray GifOnScreen(const QSize& screen)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) {
        gif.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    };
    word(screen.width());
    word(screen.height());
    gif.append("\x80\x00\x00", 3); // a global table of two colours
    gif.append("\x00\x00\x00\xff\xff\xff", 6);
    gif.append(',');
    word(0);
    word(0);
    word(1);
    word(1);
    gif.append('\x00');
    gif.append("\x02\x02\x44\x01\x00", 5); // the one pixel, LZW coded
    gif.append(';');
    return gif;
}

} // namespace nvclass::test
