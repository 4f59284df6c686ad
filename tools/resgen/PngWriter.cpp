#include "PngWriter.h"

#include <QFile>
#include <QImage>

#include <array>

namespace {

const char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kSignatureBytes = 8;
constexpr int kBytesPerPixel = 4;
constexpr char kBitDepth = 8;
constexpr char kColourTypeRgba = 6;
constexpr char kNoFilter = 0;
constexpr int kBestCompression = 9;
// qCompress puts the uncompressed size in front of the zlib stream.
constexpr int kQtSizePrefixBytes = 4;

quint32 Crc(const QByteArray& data)
{
    static const auto table = [] {
        std::array<quint32, 256> entries {};
        for (quint32 n = 0; n < entries.size(); ++n) {
            quint32 c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : data)
        crc = table[(crc ^ uchar(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

void Put32(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

void PutChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    Put32(out, quint32(data.size()));
    out += body;
    Put32(out, Crc(body));
}

// Each row: the filter's byte, then the row's bytes as they are.
QByteArray UnfilteredRows(const QImage& rgba)
{
    const int rowBytes = rgba.width() * kBytesPerPixel;
    QByteArray rows;
    rows.reserve(rgba.height() * (1 + rowBytes));
    for (int y = 0; y < rgba.height(); ++y) {
        rows.append(kNoFilter);
        rows.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rowBytes);
    }
    return rows;
}

} // namespace

bool WritePng(const QString& file, const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray header;
    Put32(header, quint32(rgba.width()));
    Put32(header, quint32(rgba.height()));
    // Deflate, the one filter method, no interlacing.
    header.append(kBitDepth);
    header.append(kColourTypeRgba);
    header.append(3, '\0');
    QByteArray png(kSignature, kSignatureBytes);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT",
        qCompress(UnfilteredRows(rgba), kBestCompression).mid(kQtSizePrefixBytes));
    PutChunk(png, "IEND", {});
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(png) == png.size() && out.flush();
}
