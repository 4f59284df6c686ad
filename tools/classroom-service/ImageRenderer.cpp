#include "ImageRenderer.h"

#include <QBuffer>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

namespace nvclass::service {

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

QByteArray ImageRenderer::png(Kind kind, const QString& key)
{
    const QString cacheKey = QString::number(int(kind)) + QLatin1Char('/') + key;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_cache.constFind(cacheKey);
        if (it != m_cache.constEnd())
            return it.value();
    }
    const QByteArray bytes = encode(draw(kind, key));
    QMutexLocker lock(&m_mutex);
    m_cache.insert(cacheKey, bytes);
    return bytes;
}

QByteArray ImageRenderer::scaledPng(const QByteArray& original, Kind kind, const QString& key)
{
    const QImage image = QImage::fromData(original);
    if (image.isNull())
        return png(kind, key);
    return encode(image.scaled(sizeOf(kind), Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
