/*
 * Builds a complete PNG file in memory, then writes it to disk in one go. WritePng converts the
 * pixels to RGBA bytes and prepares the header data and raw rows, and PngFile wraps these in
 * chunks that each carry their own length and checksum. The output file is not opened until all of
 * that is done.
 */
#include "PngWriter.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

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

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length field counts the data alone while the checksum also covers the type, so empty data
// still gives a 12-byte chunk.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return BigEndian32(quint32(data.size())) + body + BigEndian32(PngCrc(body));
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

quint32 PngCrc(const QByteArray& bytes)
{
    // Built once, on the first call, so that the loop below can handle a whole byte per step
    // instead of a bit.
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
    for (const char byte : bytes)
        crc = table[(crc ^ uchar(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

QByteArray PngFile(const QByteArray& header, const QByteArray& rows)
{
    return QByteArray(kSignature, kSignatureBytes) + Chunk("IHDR", header)
        + Chunk("IDAT", qCompress(rows, kBestCompression).mid(kQtSizePrefixBytes))
        + Chunk("IEND", {});
}

bool WritePng(const QString& file, const QImage& image)
{
    // Fixes the order in memory to R, G, B, A whatever the source format, as UnfilteredRows copies
    // scan lines raw.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray header = BigEndian32(quint32(rgba.width())) + BigEndian32(quint32(rgba.height()));
    header.append(kBitDepth);
    header.append(kColourTypeRgba);
    // Deflate, the one filter method, no interlacing.
    header.append(3, '\0');
    const QByteArray png = PngFile(header, UnfilteredRows(rgba));
    QFile out(file);
    // QFile buffers writes, so the flush brings a late failure, such as a full disk, into the
    // result.
    return out.open(QIODevice::WriteOnly) && out.write(png) == png.size() && out.flush();
}
