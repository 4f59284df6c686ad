#include "platform/ScreenCaptureOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ScreenCaptureOverlay::ScreenCaptureOverlay(const QPixmap& screen, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("ScreenCaptureOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    resize(screen.size() / screen.devicePixelRatio());
}

void ScreenCaptureOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_screen);
    // Dim everything but the chosen region.
    QRegion dimmed(rect());
    dimmed -= QRegion(m_selection);
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    painter.setClipping(false);
    if (!m_selection.isEmpty()) {
        painter.setPen(QPen(QColor(0xf7, 0x49, 0x45), 2));
        painter.drawRect(m_selection);
    }
}

void ScreenCaptureOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        close();
        emit Cancelled();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = true;
    m_anchor = event->pos();
    m_selection = QRect();
    update();
}

void ScreenCaptureOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting)
        return;
    m_selection = QRect(m_anchor, event->pos()).normalized();
    update();
}

void ScreenCaptureOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selecting || event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    m_selection = QRect(m_anchor, event->pos()).normalized();
    if (m_selection.width() < 2 || m_selection.height() < 2) {
        m_selection = QRect();
        update();
        return;
    }
    const qreal ratio = m_screen.devicePixelRatio();
    const QRect source(m_selection.topLeft() * ratio, m_selection.size() * ratio);
    const QPixmap region = m_screen.copy(source);
    close();
    emit Captured(region);
}

void ScreenCaptureOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        emit Cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}
