#pragma once

#include "ui/chatArea/ChatLineContent.h"

#include <QPixmap>
#include <QSize>
#include <QTimer>

// The loading indicator beside a chat picture while it travels. It turns
// with the clock, not with its repaints, so every spinner shows the same
// angle and a late repaint does not slow it; it repaints only while on
// screen. Pressing it hides it.
class Spinner : public ChatLineContent
{
    Q_OBJECT

public:
    enum TransferState
    {
        TransferFailed = 2, // shown again, with the refresh picture
        TransferDone = 4, // no longer drawn
    };

    Spinner(const QString& path, const QSize& size, qreal degreesPerSecond);

    void applyWidth(qreal) override { }
    int type() const override { return KindSpinner; }
    void setOnScreen(bool onScreen) override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setTransferState(int state);
    bool isTurning() const { return m_timer.isActive(); }

public slots:
    void timeout();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QSize m_size;
    QPixmap m_pixmap;
    qreal m_dDegreesPerSecond;
    QTimer m_timer;
};
