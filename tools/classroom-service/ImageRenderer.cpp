#include "ImageRenderer.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

#include <limits>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcImages, "nvclass.service.images")

ImageRenderer::ImageRenderer(qint64 maxCacheBytes, qint64 maxPixels)
    : m_maxPixels(maxPixels)
    , m_cache(int(qBound<qint64>(0, maxCacheBytes, std::numeric_limits<int>::max())))
{
    // The first painter of the program resolves the default font, and
    // fontconfig then reads the environment, which the program hosting the
    // service (a test, a client beside it) may be changing at that moment on
    // its own thread. Resolved here, on the owner's thread, the HTTP workers
    // that draw later find it done.
    QImage warm(1, 1, QImage::Format_ARGB32);
    QPainter(&warm).end();
}

QSize ImageRenderer::sizeOf(Kind kind)
{
    switch (kind) {
    case Kind::Avatar:
        return { 120, 120 };
    case Kind::LessonPicture:
    case Kind::MediaSlide:
        return { 320, 180 };
    case Kind::Page:
        return { 800, 600 }; // the whiteboard's board size
    case Kind::ChatSlide:
        return { 160, 120 };
    case Kind::ChatMedium:
        return { 480, 360 };
    case Kind::ChatNormal:
        return { 960, 720 };
    }
    return { 1, 1 };
}

// A GIF's decoder paints its frames onto the logical screen its header
// declares (bytes 6 to 9, little-endian), however small the frames are: a
// 62-byte GIF can ask for gigabytes. The larger of the two counts.
QSize ImageRenderer::declaredSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    const QSize frame = QImageReader(&buffer).size();
    if (!frame.isValid() || bytes.size() < 10 || !bytes.startsWith("GIF8"))
        return frame;
    const auto word = [&](int at) {
        return int(quint8(bytes.at(at))) | int(quint8(bytes.at(at + 1))) << 8;
    };
    return frame.expandedTo(QSize(word(6), word(8)));
}

bool ImageRenderer::mayDecode(const QSize& size) const
{
    return size.isValid() && qint64(size.width()) * size.height() <= m_maxPixels;
}

QByteArray ImageRenderer::png(Kind kind, const QString& key)
{
    const QString cacheKey = QString::number(int(kind)) + QLatin1Char('/') + key;
    {
        QMutexLocker lock(&m_mutex);
        if (const QByteArray* cached = m_cache.object(cacheKey))
            return *cached;
    }
    const QByteArray bytes = encode(draw(kind, key));
    QMutexLocker lock(&m_mutex);
    m_cache.insert(cacheKey, new QByteArray(bytes), int(bytes.size()));
    return bytes;
}

QByteArray ImageRenderer::scaledPng(const QByteArray& original, Kind kind, const QString& key)
{
    const QImage image = decode(original);
    if (image.isNull())
        return png(kind, key);
    return encode(image.scaled(sizeOf(kind), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

qint64 ImageRenderer::cachedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.totalCost();
}

// A small file may declare a huge picture (a 1.5 MB PNG of 20000 x 20000
// pixels decodes to 1.6 GB): the header is checked before any pixel is read,
// and a picture that states no size is not decoded at all.
QImage ImageRenderer::decode(const QByteArray& bytes) const
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = declaredSize(bytes);
    if (mayDecode(size))
        return reader.read();
    if (size.isValid()) {
        qCWarning(lcImages) << "not decoding a picture of" << size << "; more than" << m_maxPixels
                            << "pixels";
    }
    return {};
}

QImage ImageRenderer::draw(Kind kind, const QString& key)
{
    const uint seed = qHash(key);
    const QColor accent = QColor::fromHsv(int(seed % 360), 160, 210);
    QImage image(sizeOf(kind), QImage::Format_ARGB32);
    if (kind == Kind::Page)
        drawPage(image, accent, seed);
    else
        drawBadge(image, accent, seed);
    return image;
}

// A courseware page: white sheet, coloured title band, ruled lines and a
// figure, so that page changes are visible at a glance.
void ImageRenderer::drawPage(QImage& image, const QColor& accent, uint seed)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = image.width();
    const int h = image.height();
    painter.fillRect(0, 0, w, h / 8, accent);
    painter.setPen(QPen(QColor(220, 220, 220), 1));
    for (int y = h / 4; y < h; y += h / 12)
        painter.drawLine(w / 16, y, w - w / 16, y);
    painter.setPen(QPen(accent.darker(140), 4));
    painter.setBrush(accent.lighter(150));
    const int size = h / 4 + int(seed % 64);
    painter.drawEllipse(QPoint(w * 3 / 4, h / 2), size / 2, size / 2);
    painter.drawRect(w / 8, h / 3, size, size * 2 / 3);
}

// Avatars, lesson pictures and chat pictures: a coloured tile with a round
// figure placed by the key.
void ImageRenderer::drawBadge(QImage& image, const QColor& accent, uint seed)
{
    image.fill(accent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = image.width();
    const int h = image.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent.lighter(160));
    const int radius = qMin(w, h) / 4;
    painter.drawEllipse(QPoint(w / 2, h * 2 / 5), radius, radius);
    QPainterPath body;
    body.addEllipse(QPointF(w / 2.0, h * 1.05), w / 2.8, h / 2.4);
    painter.drawPath(body);
    painter.setBrush(accent.darker(130));
    painter.drawEllipse(
        QPoint(int(seed % uint(w)), int((seed / 7) % uint(h))), radius / 3, radius / 3);
}

QByteArray ImageRenderer::encode(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace nvclass::service
