#pragma once

#include <QSize>
#include <QtGlobal>
#include <QString>

#include <memory>

class QImage;
class QPainter;
class QPixmap;
class QWidget;

// What the image widgets share: loading the file behind a path and drawing
// it stretched over the whole widget.
namespace PixmapPaint {

// Pictures come from peers and the service: a few hundred bytes of a
// compressed file can declare a picture of gigabytes. No file is decoded
// when its header declares more pixels than this (a GIF counts the larger
// of its logical screen and its first frame, which its decoder allocates).
constexpr qint64 kMaxPicturePixels = 40 * 1000 * 1000;
// A picture read smaller than its own size is decoded straight to that
// size when its format allows (JPEG, SVG, and PNG but for interlaced ones);
// any other is decoded whole first, and only up to this many pixels.
constexpr qint64 kMaxWholeDecodePixels = 8 * 1000 * 1000;

// The size a file will be decoded at when read no larger than `bound`
// (its own size when `bound` is empty): invalid when the file is no
// picture or declares more than kMaxPicturePixels. Reads the header only.
QSize DecodeSize(const QString& path, QSize bound);

// The file's image (within the budget above) no larger than `bound` pixels
// (at its own size when `bound` is empty); a null pixmap when the file
// cannot be read, with a log line naming `owner` unless that is null.
std::unique_ptr<QPixmap> Load(const QString& path, const char* owner, QSize bound = QSize());

// What a small picture widget (an avatar) reads a file at: its own size in
// the screen's pixels, and no less than a modest minimum while it has not
// been laid out yet.
QSize DecodeBound(const QWidget& widget);

// Whether the file's header declares a picture within the budget. No pixel
// is decoded: this is cheap enough for the GUI thread.
bool IsReadable(const QString& path);

// The file's image no larger than `bound` pixels, keeping its shape (at its
// own size when `bound` is empty); null when the file cannot be read or is
// over the budget. Safe on any thread: it makes no pixmap.
QImage ReadFitted(const QString& path, QSize bound);

// Smooth scaling, antialiased text and edges.
void SetRenderHints(QPainter& painter);

// Clips to the ellipse inscribed in the widget.
void ClipToEllipse(QPainter& painter, const QWidget& widget);

// The whole pixmap, in its own pixels, stretched over the widget: on a
// high-density screen the painter uses the image's device pixels.
void DrawStretched(QPainter& painter, const QPixmap& pixmap, const QWidget& widget);

} // namespace PixmapPaint
