#include "widgets/PixmapPaint.h"

#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

namespace PixmapPaint {

// A compiled-in picture never changes: it is found by its path alone.
// QPixmap::load would ask for the file's date and size at every load.
std::unique_ptr<QPixmap> Load(const QString& path, const char* owner)
{
    auto pixmap = std::make_unique<QPixmap>();
    const bool compiledIn = path.startsWith(QLatin1Char(':'));
    const QString key = QStringLiteral("PixmapPaint:") + path;
    if (compiledIn && QPixmapCache::find(key, pixmap.get()))
        return pixmap;
    const bool loaded = path.isEmpty() || pixmap->load(path);
    if (!loaded && owner)
        qWarning() << "[ERROR]" << owner << "cannot load the image" << path;
    if (loaded && compiledIn)
        QPixmapCache::insert(key, *pixmap);
    return pixmap;
}

QImage ReadFitted(const QString& path, QSize bound)
{
    QImageReader reader(path);
    const QSize full = reader.size();
    if (!bound.isEmpty() && full.isValid()
        && (full.width() > bound.width() || full.height() > bound.height()))
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio));
    return reader.read();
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
    painter.setClipPath(ellipse, Qt::ReplaceClip);
}

void DrawStretched(QPainter& painter, const QPixmap& pixmap, const QWidget& widget)
{
    painter.drawPixmap(QRectF(0, 0, widget.width(), widget.height()), pixmap,
        QRectF(0, 0, pixmap.width(), pixmap.height()));
}

} // namespace PixmapPaint
