/*
 * Reads pictures within pixel budgets and paints them over widgets. DeclaredSize takes the size
 * from the file's header, DecodeSize turns it into the size to decode at or refuses it, and
 * ReadFitted picks a way of reading that reaches that size. Load wraps this for pixmaps and caches
 * compiled-in ones. The drawing helpers work in the widget's logical coordinates.
 */
#include "widgets/PixmapPaint.h"

#include "widgets/FittedPng.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

namespace PixmapPaint {

namespace {

// The logical screen of a GIF (bytes 6 to 9 of its header, little-endian):
// its decoder paints every frame onto an image of that size.
QSize GifScreenSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray header = file.read(10);
    if (header.size() < 10 || !header.startsWith("GIF8"))
        return QSize();
    const auto word = [&](int at) {
        // The low byte comes first: bytes 64 and 1 give 64 + 256 = 320.
        return int(quint8(header.at(at))) | int(quint8(header.at(at + 1))) << 8;
    };
    return QSize(word(6), word(8));
}

QSize DeclaredSize(const QString& path)
{
    const QSize frame = QImageReader(path).size();
    if (!frame.isValid())
        return QSize();
    // A 100 x 80 frame on a 4000 x 3000 screen counts as 4000 x 3000. For other formats the
    // invalid screen size leaves the frame size as it is.
    return frame.expandedTo(GifScreenSize(path));
}

// JPEG decodes at an eighth, a quarter or a half of its size on the way,
// and SVG draws at the size asked for: neither holds the whole picture.
bool ScalesWhileDecoding(const QByteArray& format)
{
    return format == "jpeg" || format == "svg" || format == "svgz";
}

bool OverWholeDecodeBudget(const QString& path)
{
    const QSize full = DeclaredSize(path);
    if (qint64(full.width()) * full.height() <= kMaxWholeDecodePixels)
        return false;
    qWarning() << "PixmapPaint: a picture of" << full.width() << "x" << full.height()
               << "would be decoded whole, over the budget of" << kMaxWholeDecodePixels
               << "pixels for that; not decoded:" << path;
    return true;
}

} // namespace

// An invalid result means the picture must not be decoded.
QSize DecodeSize(const QString& path, QSize bound)
{
    const QSize full = DeclaredSize(path);
    if (full.isEmpty())
        return QSize();
    if (qint64(full.width()) * full.height() > kMaxPicturePixels) {
        qWarning() << "PixmapPaint: a picture of" << full.width() << "x" << full.height()
                   << "is over the budget of" << kMaxPicturePixels << "pixels, not decoded:"
                   << path;
        return QSize();
    }
    // 4000 x 3000 in a bound of 400 x 400 gives 400 x 300. A very flat picture, 10000 x 10 in 100
    // x 100, would get height 0, hence the minimum of one pixel.
    if (!bound.isEmpty() && (full.width() > bound.width() || full.height() > bound.height()))
        return full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return full;
}

// A compiled-in picture never changes: it is found by its path alone.
// QPixmap::load would ask for the file's date and size at every load.
std::unique_ptr<QPixmap> Load(const QString& path, const char* owner, QSize bound)
{
    auto pixmap = std::make_unique<QPixmap>();
    const bool compiledIn = path.startsWith(QLatin1Char(':'));
    // The key leaves out the bound, which works because compiled-in pictures are loaded at their
    // own size.
    const QString key = QStringLiteral("PixmapPaint:") + path;
    if (compiledIn && QPixmapCache::find(key, pixmap.get()))
        return pixmap;
    // An empty path counts as loaded: it gives a null pixmap and no warning.
    const bool loaded = path.isEmpty()
        || (compiledIn ? pixmap->load(path) : pixmap->convertFromImage(ReadFitted(path, bound)));
    if (!loaded && owner)
        qWarning() << "[ERROR]" << owner << "cannot load the image" << path;
    if (loaded && compiledIn)
        QPixmapCache::insert(key, *pixmap);
    return pixmap;
}

QImage ReadFitted(const QString& path, QSize bound)
{
    const QSize size = DecodeSize(path, bound);
    if (!size.isValid())
        return QImage();
    QImageReader reader(path);
    if (bound.isEmpty() || size == reader.size())
        return reader.read();
    const QByteArray format = reader.format();
    // A null result, as for an interlaced file, falls through to Qt's reader below.
    if (format == "png") {
        const QImage fitted = FittedPng::Read(path, size);
        if (!fitted.isNull())
            return fitted;
    }
    if (!ScalesWhileDecoding(format) && OverWholeDecodeBudget(path))
        return QImage();
    // The scaled size has to be set before read() to take effect.
    reader.setScaledSize(size);
    return reader.read();
}

QSize DecodeBound(const QWidget& widget)
{
    // Keeps a tiny widget from asking for a tiny picture: 40 x 200 at ratio 1.5 becomes 128 x 200,
    // then 192 x 300 pixels.
    constexpr int kMinimumSide = 128;
    return widget.size().expandedTo(QSize(kMinimumSide, kMinimumSide))
        * widget.devicePixelRatioF();
}

bool IsReadable(const QString& path)
{
    // Judges by the header and the pixel budget without decoding, so an oversized picture counts
    // as unreadable.
    return DecodeSize(path, QSize()).isValid();
}

void SetRenderHints(QPainter& painter)
{
    painter.setRenderHints(
        QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
}

void ClipToEllipse(QPainter& painter, const QWidget& widget)
{
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(0, 0, widget.width(), widget.height()));
    // Replaces a clip set earlier on the painter instead of intersecting with it.
    painter.setClipPath(ellipse, Qt::ReplaceClip);
}

void DrawStretched(QPainter& painter, const QPixmap& pixmap, const QWidget& widget)
{
    // The source rectangle is in the pixmap's own pixels, the target in logical ones; the shape is
    // not kept.
    painter.drawPixmap(QRectF(0, 0, widget.width(), widget.height()), pixmap,
        QRectF(0, 0, pixmap.width(), pixmap.height()));
}

} // namespace PixmapPaint
