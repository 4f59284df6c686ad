#include "widgets/DPIWidget4RoundPixmapV2.h"

#include "widgets/GaussianBlur.h"
#include "widgets/PixmapPaint.h"

#include <QDebug>
#include <QPainter>
#include <QPixmap>

namespace {

// Black at alpha 150 of 255 over the blurred avatar.
const QColor kVeil(0, 0, 0, 150);
constexpr int kBlurRadius = 5;
constexpr float kBlurSigma = 2.0f;

} // namespace

DPIWidget4RoundPixmapV2::DPIWidget4RoundPixmapV2(QWidget* parent)
    : QLabel(parent)
    , m_pixmap(std::make_unique<QPixmap>())
{ }

DPIWidget4RoundPixmapV2::~DPIWidget4RoundPixmapV2() = default;

void DPIWidget4RoundPixmapV2::setImagePath(const QString& path)
{
    qDebug() << "into DPIWidget4RoundPixmapV2 path is :" << path
             << ",isPixmapBlur:" << m_isPixmapBlur;
    m_imagePath = path;
    m_reader.ReadPixmap(QStringLiteral("avatar"), path, PixmapPaint::DecodeBound(*this),
        "DPIWidget4RoundPixmapV2", [this](const QPixmap& pixmap) {
            *m_pixmap = pixmap;
            m_blurPixmap.reset();
            rebuildBlurPixmap();
            update();
        });
}

void DPIWidget4RoundPixmapV2::setPixmapBlur(bool on)
{
    if (on == m_isPixmapBlur)
        return;
    m_isPixmapBlur = on;
    rebuildBlurPixmap();
}

// The veil covers the whole picture, so a transparent part of the avatar
// darkens as well; under it lies the avatar blurred, which lets the camera
// badge drawn over it stand out. The blur comes out opaque: the avatar's
// own transparency is put back before the veil.
void DPIWidget4RoundPixmapV2::rebuildBlurPixmap()
{
    if (!m_isPixmapBlur)
        return;
    if (!m_blurPixmap && m_pixmap && !m_pixmap->isNull()) {
        const QImage sharp = m_pixmap->toImage();
        QImage canvas = GaussianBlur(kBlurRadius, kBlurSigma).apply(sharp);
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, sharp);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(canvas.rect(), kVeil);
        painter.end();
        m_blurPixmap = std::make_unique<QPixmap>(QPixmap::fromImage(canvas));
    }
    update();
}

void DPIWidget4RoundPixmapV2::paintEvent(QPaintEvent*)
{
    if (m_imagePath.isEmpty())
        return;
    QPainter painter(this);
    PixmapPaint::SetRenderHints(painter);
    PixmapPaint::ClipToEllipse(painter, *this);
    const bool darkened = m_isPixmapBlur && m_blurPixmap;
    PixmapPaint::DrawStretched(painter, darkened ? *m_blurPixmap : *m_pixmap, *this);
}
