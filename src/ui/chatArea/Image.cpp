#include "ui/chatArea/Image.h"

#include "core/DesktopOpen.h"
#include "ui/chatArea/PictureFile.h"

#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QPainter>

namespace {

const char* const kBrokenPicture = ":/resource/chat/x1/broken.png";
const QString kReadKey = QStringLiteral("picture");

} // namespace

Image::Image(const QSize& size, const QString& path)
    : m_strSlidePath(path)
    , m_size(size)
{
    setCursor(QCursor(Qt::PointingHandCursor));
    ShowPicture(path);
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
    ShowPicture(m_strSlidePath);
}

void Image::showBrokenPicture()
{
    m_reader.Cancel(kReadKey);
    m_pixmap = CachedPixmap(QString::fromLatin1(kBrokenPicture));
    m_bBroken = true;
    update();
}

// A file may have come from a peer's address: its decoding (a few bytes can
// declare gigapixels) must neither hold up the GUI thread nor keep more
// pixels than are shown.
void Image::ShowPicture(const QString& path)
{
    m_reader.ReadPixmap(kReadKey, path, m_size * qApp->devicePixelRatio(), "Image",
        [this](const QPixmap& pixmap) {
            if (pixmap.isNull()) {
                showBrokenPicture();
                return;
            }
            m_pixmap = pixmap;
            m_bBroken = false;
            update();
        });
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
    if (!m_bSelfSend && !QFileInfo::exists(path) && m_fnFetchNormalSize) {
        // Asked for once, however often it is pressed meanwhile.
        if (!m_bOpenWhenFetched) {
            m_bOpenWhenFetched = true;
            m_fnFetchNormalSize();
        }
        return;
    }
    Open(path);
}

void Image::normalSizeArrived()
{
    if (!m_bOpenWhenFetched)
        return;
    m_bOpenWhenFetched = false;
    Open(m_strNormalSizePath);
}

void Image::normalSizeFailed()
{
    if (!m_bOpenWhenFetched)
        return;
    m_bOpenWhenFetched = false;
    qDebug() << "Image: the full-size picture cannot be fetched:" << m_strNormalSizePath;
}

void Image::Open(const QString& path) const
{
    if (!PictureFile::IsPicture(path)) {
        qDebug() << "Image::mousePressEvent, not a picture file to open:" << path;
        DesktopOpen::Tell(DesktopOpen::Failure::PictureNotReady);
        return;
    }
    if (!DesktopOpen::LocalPath(path))
        DesktopOpen::Tell(DesktopOpen::Failure::PictureNotOpened);
}
