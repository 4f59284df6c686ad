#pragma once

#include <QSize>
#include <QString>

#include <memory>

class QImage;
class QPainter;
class QPixmap;
class QWidget;

// What the image widgets share: loading the file behind a path and drawing
// it stretched over the whole widget.
namespace PixmapPaint {

// The file's image at its own pixel size; a null pixmap when the file
// cannot be read, with a log line naming `owner` unless that is null.
std::unique_ptr<QPixmap> Load(const QString& path, const char* owner);

// The file's image no larger than `bound` pixels, keeping its shape (at its
// own size when `bound` is empty); null when the file cannot be read. Safe
// on any thread: it makes no pixmap.
QImage ReadFitted(const QString& path, QSize bound);

// Smooth scaling, antialiased text and edges.
void SetRenderHints(QPainter& painter);

// Clips to the ellipse inscribed in the widget.
void ClipToEllipse(QPainter& painter, const QWidget& widget);

// The whole pixmap, in its own pixels, stretched over the widget: on a
// high-density screen the painter uses the image's device pixels.
void DrawStretched(QPainter& painter, const QPixmap& pixmap, const QWidget& widget);

} // namespace PixmapPaint
