#include "widgets/DPIWidget4RoundPixmap.h"

#include "widgets/PixmapPaint.h"

#include <QPainter>
#include <QPixmap>

DPIWidget4RoundPixmap::DPIWidget4RoundPixmap(QWidget* parent)
    : QLabel(parent)
{ }

DPIWidget4RoundPixmap::~DPIWidget4RoundPixmap() = default;

void DPIWidget4RoundPixmap::setImagePath(const QString& path)
{
    m_imagePath = path;
    m_pixmap = PixmapPaint::Load(path, "DPIWidget4RoundPixmap");
}

void DPIWidget4RoundPixmap::paintEvent(QPaintEvent*)
{
    if (m_imagePath.isEmpty())
        return;
    QPainter painter(this);
    PixmapPaint::SetRenderHints(painter);
    PixmapPaint::ClipToEllipse(painter, *this);
    PixmapPaint::DrawStretched(painter, *m_pixmap, *this);
}
