#pragma once

#include <QAbstractAnimation>
#include <QGraphicsItemGroup>
#include <QObject>

class QPropertyAnimation;

// A graphics-scene group of tools on a pale yellow box that fades out
// while the pointer is over it and back in when it leaves (hover events
// must be switched on with setAcceptHoverEvents).
class ToolBoxGraphicsItem : public QObject, public QGraphicsItemGroup
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ Opacity WRITE SetOpacity)

public:
    ToolBoxGraphicsItem();

    double Opacity() const { return QGraphicsItem::opacity(); }
    void SetOpacity(double opacity) { QGraphicsItem::setOpacity(opacity); }
    void startFade(QAbstractAnimation::Direction direction);
    QPropertyAnimation* Animation() const { return m_pAnimation; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QPropertyAnimation* m_pAnimation;
    double m_dStartOpacity = 0.0;
    double m_dEndOpacity = 1.0;
    int m_dwDuration = 300;
};
