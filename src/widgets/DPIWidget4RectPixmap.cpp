#include "widgets/DPIWidget4RectPixmap.h"

#include "widgets/PixmapPaint.h"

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
    m_pixmap = PixmapPaint::Load(path, "DPIWidget4RectPixmap");
}

bool DPIWidget4RectPixmap::hasImage() const
{
    return m_pixmap && !m_pixmap->isNull();
}

void DPIWidget4RectPixmap::paintEvent(QPaintEvent* event)
{
    if (m_imagePath.isEmpty())
        return;
    // The file may have arrived on disk since the path was set.
    if (!hasImage())
        m_pixmap->load(m_imagePath);
    if (!hasImage()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    PixmapPaint::SetRenderHints(painter);
    PixmapPaint::DrawStretched(painter, *m_pixmap, *this);
    if (m_drawStylePrimitive) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
}
