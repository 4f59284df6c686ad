#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

namespace nvclass::service {

// Draws the pictures the service publishes (avatars, lesson pictures,
// courseware pages, chat thumbnails) as PNG. Each picture is derived from its
// key, so the same URL always serves the same bytes. Only QImage is used, which
// is safe on the HTTP worker threads and needs no GUI application.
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

    static QSize sizeOf(Kind kind);

    QByteArray png(Kind kind, const QString& key);
    // A scaled copy of an uploaded picture; a drawn one when the upload is not
    // a readable image.
    QByteArray scaledPng(const QByteArray& original, Kind kind, const QString& key);

private:
    static QImage draw(Kind kind, const QString& key);
    static void drawPage(QImage& image, const QColor& accent, uint seed);
    static void drawBadge(QImage& image, const QColor& accent, uint seed);
    static QByteArray encode(const QImage& image);

    QMutex m_mutex;
    QHash<QString, QByteArray> m_cache;
};

} // namespace nvclass::service
