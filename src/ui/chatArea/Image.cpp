#include "ui/chatArea/Image.h"

#include "ui/chatArea/PictureFile.h"

#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QUrl>

Image::Image(const QSize& size, const QString& path)
    : m_strSlidePath(path)
    , m_size(size)
    , m_pixmap(CachedPixmap(path))
{
    setCursor(QCursor(Qt::PointingHandCursor));
}

QRectF Image::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void Image::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setClipRect(boundingRect());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(boundingRect().toRect(), m_pixmap);
    painter->restore();
}

void Image::showDownloadedPicture()
{
    m_strSlidePath = m_strThumbnailPath;
    m_pixmap = CachedPixmap(m_strSlidePath);
    update();
}

// The name of a received picture comes from the peer: only a file that is
// there and really is a picture goes to the desktop's viewer.
void Image::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    qDebug() << "into Image::mousePressEvent,  slidePath:" << m_strSlidePath
             << ",normalSizePath:" << m_strNormalSizePath
             << ",isSelfSend:" << (m_bSelfSend ? "true" : "false");
    event->accept();
    const QString path = m_bSelfSend ? m_strSlidePath : m_strNormalSizePath;
    if (!PictureFile::IsPicture(path)) {
        qDebug() << "Image::mousePressEvent, not a picture file to open:" << path;
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
