/*
 * Paints a picture from a path over the whole label, stretched or with its aspect ratio kept. The
 * picture comes either from Load, which reads the file itself, or from setImage, which takes one
 * already decoded. paintEvent loads again while there is no picture, so a file that turns up late
 * still appears at a later paint.
 */
#include "widgets/DPIWidget4RectPixmap.h"

#include "widgets/PixmapPaint.h"

#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

DPIWidget4RectPixmap::DPIWidget4RectPixmap(QWidget* parent)
    : QLabel(parent)
{ }

DPIWidget4RectPixmap::~DPIWidget4RectPixmap() = default;

void DPIWidget4RectPixmap::setImagePath(const QString& path)
{
    m_imagePath = path;
    Load(LoadFailure::Logged);
}

void DPIWidget4RectPixmap::setImage(const QString& path, const QImage& image)
{
    m_imagePath = path;
    // A null image leaves hasImage() false, so the next paint tries to read the path itself.
    m_pixmap = std::make_unique<QPixmap>(QPixmap::fromImage(image));
}

QSize DPIWidget4RectPixmap::decodeBound() const
{
    // Turns logical into device pixels: 200 x 100 at a ratio of 1.5 allows 300 x 150.
    return m_decodeSize * devicePixelRatioF();
}

void DPIWidget4RectPixmap::Load(LoadFailure failure)
{
    // Only the first read of a path says that it failed: a picture still on
    // its way is tried again at every paint.
    const char* owner = failure == LoadFailure::Logged ? "DPIWidget4RectPixmap" : nullptr;
    // Without a decode size there is no bound to fit the picture to, so it is loaded without one.
    if (m_decodeSize.isEmpty()) {
        m_pixmap = PixmapPaint::Load(m_imagePath, owner);
        return;
    }
    m_pixmap = std::make_unique<QPixmap>(
        QPixmap::fromImage(PixmapPaint::ReadFitted(m_imagePath, decodeBound())));
    if (owner && m_pixmap->isNull() && !m_imagePath.isEmpty())
        qWarning() << "[ERROR]" << owner << "cannot load the image" << m_imagePath;
}

// Needs a loaded picture, which paintEvent checks first. A 400 x 200 picture in a 100 x 100 label
// is scaled to 100 x 50 and drawn at (0, 25).
void DPIWidget4RectPixmap::DrawFitted(QPainter& painter) const
{
    QSizeF fitted = QSizeF(m_pixmap->size());
    fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
        fitted);
    painter.drawPixmap(target, *m_pixmap, QRectF(m_pixmap->rect()));
}

bool DPIWidget4RectPixmap::hasImage() const
{
    return m_pixmap && !m_pixmap->isNull();
}

QSize DPIWidget4RectPixmap::imageSize() const
{
    return hasImage() ? m_pixmap->size() : QSize();
}

void DPIWidget4RectPixmap::paintEvent(QPaintEvent* event)
{
    if (m_imagePath.isEmpty())
        return;
    // The file may have arrived on disk since the path was set.
    if (!hasImage())
        Load(LoadFailure::Quiet);
    if (!hasImage()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    PixmapPaint::SetRenderHints(painter);
    if (m_keepAspect)
        DrawFitted(painter);
    else
        PixmapPaint::DrawStretched(painter, *m_pixmap, *this);
    // Drawn after the picture, so what the style paints for the widget lies on top of it.
    if (m_drawStylePrimitive) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
}
