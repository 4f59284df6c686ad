#include "HostilePictures.h"

#include "PngWriter.h"

#include <QFile>
#include <QtEndian>

namespace nvclass::test {

bool WriteBombPng(const QString& path, const QSize& size)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = 1; // one bit a pixel
    header[9] = 0; // grey
    // Each row: its filter byte and the packed pixels, all zero.
    const qint64 rowBytes = 1 + (qint64(size.width()) + 7) / 8;
    const QByteArray rows(int(rowBytes * size.height()), '\0');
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
