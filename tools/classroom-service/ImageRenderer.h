#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

namespace nvclass::service {

// Draws the pictures the service publishes (avatars, lesson pictures,
// courseware pages, chat thumbnails) as PNG. Each picture is derived from its
// key, so the same URL always serves the same bytes; the most recently used
// ones are kept up to a byte budget. Only QImage is used, which is safe on the
// HTTP worker threads and needs no GUI application.
class ImageRenderer
{
public:
    enum class Kind
    {
        Avatar,
        LessonPicture,
        Page,
        MediaSlide,
        ChatSlide,
        ChatMedium,
        ChatNormal,
    };

    // `maxPixels` bounds width x height of a picture the service decodes.
    ImageRenderer(qint64 maxCacheBytes, qint64 maxPixels);

    static QSize sizeOf(Kind kind);
    // The size a picture states in its header, read without decoding any
    // pixel; invalid when the bytes are no picture Qt reads.
    static QSize declaredSize(const QByteArray& bytes);
    // Whether a picture of that size is small enough to be decoded.
    bool mayDecode(const QSize& size) const;

    QByteArray png(Kind kind, const QString& key);
    // A scaled copy of an uploaded picture; a drawn one when the upload is not
    // a readable image or too large to decode.
    QByteArray scaledPng(const QByteArray& original, Kind kind, const QString& key);
    qint64 cachedBytes() const;

private:
    static QImage draw(Kind kind, const QString& key);
    static void drawPage(QImage& image, const QColor& accent, uint seed);
    static void drawBadge(QImage& image, const QColor& accent, uint seed);
    static QByteArray encode(const QImage& image);

    QImage decode(const QByteArray& bytes) const;

    const qint64 m_maxPixels;
    mutable QMutex m_mutex;
    QCache<QString, QByteArray> m_cache; // cost: bytes
};

} // namespace nvclass::service
