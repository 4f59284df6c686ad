/*
 * Draws the frames of a spinner with QPainter and encodes them by hand as an animated GIF. Each
 * frame becomes one palette index per pixel, then a stream of nine-bit codes, then length-prefixed
 * blocks. All frames share one global palette running from white to the colour, so an index is
 * simply the strength of the colour in that pixel. The file is assembled in memory and written in
 * one go.
 */
#include "GifWriter.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kFrames = 12;
constexpr int kFrameDelayCs = 8; // hundredths of a second
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
// Codes between two clear codes: the decoder's table then never grows past
// nine-bit codes, so every pixel can be written as a plain literal.
constexpr int kCodesPerClear = 250;

// GIF stores numbers low byte first: 300 becomes 0x2c 0x01. Bits above the sixteenth are lost, so
// sizes must stay within 65535.
void Put16(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Nine-bit codes packed from the lowest bit, cut into sub-blocks.
class CodeWriter
{
public:
    void Write(int code)
    {
        // At most seven bits are left over from the last call, so sixteen are in use at most and
        // 32 suffice. Code 256 into an empty buffer emits a zero byte and leaves one bit, a 1,
        // waiting.
        m_bits |= quint32(code) << m_count;
        m_count += 9;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray Blocks()
    {
        // The last bits go out as a byte padded with zeros; call this once, after the final code.
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xff));
        QByteArray out;
        // A block's length is a single byte, hence 255 at most; a block of length zero ends the
        // data.
        for (int i = 0; i < m_bytes.size(); i += 255) {
            const QByteArray block = m_bytes.mid(i, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
        return out;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

// The frame's pixels as steps from white (0) to the colour (255).
QByteArray FrameIndices(QSize size, const QColor& colour, int frame)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(2.0, size.width() / 10.0);
    // The stroke is centred on the ring, so an inset of a full pen width leaves half of one free
    // at the edge.
    const QRectF ring = QRectF(QPointF(), size).adjusted(pen, pen, -pen, -pen);
    QColor pale = colour;
    pale.setAlphaF(0.25);
    painter.setPen(QPen(pale, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree anticlockwise from three o'clock. Frame 0 starts at twelve
    // o'clock and sweeps a quarter clockwise; frame 3 starts at three o'clock.
    painter.drawArc(ring, (90 - frame * 360 / kFrames) * 16, -90 * 16);
    painter.end();
    QByteArray indices;
    // Green alone measures the mix. For a colour with green 73 the span is 182, and a pixel with
    // green 164 gives 91 * 255 / 182 = 127. The lower bound of 1 avoids a division by zero.
    const int span = std::max(1, 255 - colour.green());
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int step = (255 - qGreen(image.pixel(x, y))) * 255 / span;
            indices.append(char(std::clamp(step, 0, 255)));
        }
    }
    return indices;
}

QByteArray Frame(QSize size, const QColor& colour, int frame)
{
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    QByteArray out("\x21\xf9\x04\x00", 4); // graphic control: no transparency
    Put16(out, kFrameDelayCs);
    out.append("\x00\x00", 2);
    out.append(char(0x2c));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, size.width());
    Put16(out, size.height());
    out.append(char(0));
    // Eight-bit indices make the first codes nine bits wide and fix 256 as clear and 257 as end.
    out.append(char(8)); // minimum code size
    CodeWriter codes;
    // Starts full, so that the stream opens with a clear code.
    int sinceClear = kCodesPerClear;
    for (char index : FrameIndices(size, colour, frame)) {
        if (sinceClear == kCodesPerClear) {
            codes.Write(kClearCode);
            sinceClear = 0;
        }
        // The cast keeps indices from 128 up positive where char is signed. After a clear, 250
        // literals add at most 249 table entries from 258 on, up to 506, short of the 512 that
        // would widen the codes.
        codes.Write(quint8(index));
        ++sinceClear;
    }
    codes.Write(kEndCode);
    out.append(codes.Blocks());
    return out;
}

} // namespace

bool WriteSpinnerGif(const QString& file, QSize size, const QColor& colour)
{
    QByteArray out("GIF89a");
    Put16(out, size.width());
    Put16(out, size.height());
    out.append(char(0xf7)); // a global table of 256 colours
    out.append("\x00\x00", 2);
    for (int i = 0; i < 256; ++i) {
        // Entry 0 is white and entry 255 the colour itself, matching the steps of FrameIndices().
        const auto mix = [i](int channel) { return char(255 - (255 - channel) * i / 255); };
        out.append(mix(colour.red()));
        out.append(mix(colour.green()));
        out.append(mix(colour.blue()));
    }
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (int frame = 0; frame < kFrames; ++frame)
        out.append(Frame(size, colour, frame));
    out.append(char(0x3b));
    QFile target(file);
    return target.open(QIODevice::WriteOnly) && target.write(out) == out.size();
}
