/*
 * Draws a picture turning about the item's origin, at an angle computed from the time of day at
 * each paint. The timer only asks the scene for repaints, and runs between setOnScreen(true) and
 * setOnScreen(false). The finished flag decides whether anything is drawn: a completed transfer or
 * a press sets it, a failed transfer clears it.
 */
#include "ui/chatArea/Spinner.h"

#include <QCursor>
#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTime>

Spinner::Spinner(const QString& path, const QSize& size, qreal degreesPerSecond)
    : m_size(size)
    , m_pixmap(CachedPixmap(path))
    , m_dDegreesPerSecond(degreesPerSecond)
{
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, &Spinner::timeout);
    setCursor(QCursor(Qt::ArrowCursor));
}

void Spinner::setOnScreen(bool onScreen)
{
    if (onScreen)
        m_timer.start();
    else
        m_timer.stop();
}

QRectF Spinner::boundingRect() const
{
    return QRectF(QPointF(-m_size.width() / 2.0, -m_size.height() / 2.0), m_size);
}

// A finished spinner draws nothing, so it needs no repaint until it fails.
void Spinner::timeout()
{
    // There is no scene to repaint until the item has been added to one.
    if (scene() && !isFinished())
        scene()->invalidate(sceneBoundingRect());
}

void Spinner::setTransferState(int state)
{
    if (state == TransferFailed) {
        setFinished(false);
        m_pixmap = CachedPixmap(QStringLiteral(":/resource/chat/x1/refresh.png"));
    } else if (state == TransferDone) {
        setFinished(true);
    }
    update();
}

void Spinner::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (isFinished())
        return;
    painter->save();
    painter->setClipRect(boundingRect());
    painter->setOpacity(1.0);
    // At 360 degrees per second, 1.25 seconds past midnight give 450, a quarter turn.
    const qreal angle = QTime::currentTime().msecsSinceStartOfDay() / 1000.0 * m_dDegreesPerSecond;
    QTransform turn;
    turn.rotate(angle, Qt::ZAxis);
    // Applied to the picture before the rotation, so it turns about its centre, not its corner.
    turn.translate(-m_size.width() / 2.0, -m_size.height() / 2.0);
    painter->setTransform(turn, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(0, 0, m_pixmap);
    painter->restore();
}

void Spinner::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    qDebug() << "into Spinner::mousePressEvent, and filename:";
    event->accept();
    setFinished(true);
    update();
}
