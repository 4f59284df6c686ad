#include "widgets/PixmapPaint.h"

#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

namespace PixmapPaint {

std::unique_ptr<QPixmap> Load(const QString& path, const char* owner)
{
    auto pixmap = std::make_unique<QPixmap>();
    if (!path.isEmpty() && !pixmap->load(path) && owner)
        qWarning() << "[ERROR]" << owner << "cannot load the image" << path;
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
