/*
 * Paints the picture of a path inside an ellipse: setImagePath hands the path to m_reader, whose
 * callback fills m_pixmap and asks for the repaint in which paintEvent clips and draws it.
 */
#include "widgets/DPIWidget4RoundPixmap.h"

#include "widgets/PixmapPaint.h"

#include <QPainter>
#include <QPixmap>

DPIWidget4RoundPixmap::DPIWidget4RoundPixmap(QWidget* parent)
    : QLabel(parent)
    , m_pixmap(std::make_unique<QPixmap>())
{ }

DPIWidget4RoundPixmap::~DPIWidget4RoundPixmap() = default;

void DPIWidget4RoundPixmap::setImagePath(const QString& path)
{
    m_imagePath = path;
    // m_pixmap changes only in the callback, so until then the earlier picture stays.
    m_reader.ReadPixmap(QStringLiteral("avatar"), path, PixmapPaint::DecodeBound(*this),
        "DPIWidget4RoundPixmap", [this](const QPixmap& pixmap) {
            *m_pixmap = pixmap;
            update();
        });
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
