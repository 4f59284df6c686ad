#include "core/PictureBody.h"

#include <QFile>
#include <QtEndian>

namespace PictureBody {

namespace {

// The end of a PNG: an IEND chunk, which has no data.
const QByteArray kPngEnd = QByteArray::fromHex("0000000049454e44ae426082");

QByteArray Tail(QFile& file, int bytes)
{
    if (file.size() < bytes || !file.seek(file.size() - bytes))
        return QByteArray();
    return file.read(bytes);
}

// A format that records its own length: it must all be there.
bool LengthFits(const QByteArray& head, int at, qint64 extra, qint64 size)
{
    if (head.size() < at + 4)
        return false;
    const qint64 declared = qFromLittleEndian<quint32>(head.constData() + at);
    return declared + extra <= size;
}

} // namespace

bool LooksWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    const qint64 size = file.size();
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return Tail(file, kPngEnd.size()) == kPngEnd;
    if (head.startsWith("\xff\xd8"))
        return Tail(file, 2) == QByteArray("\xff\xd9", 2);
    if (head.startsWith("GIF8"))
        return Tail(file, 1) == QByteArray(1, '\x3b');
    if (head.startsWith("BM"))
        return LengthFits(head, 2, 0, size);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return LengthFits(head, 4, 8, size);
    return true;
}

} // namespace PictureBody
