/*
 * Fades a group of items with one animation of the opacity property, which runs from 0 to 1 and is
 * played backward to fade out.
 */
#include "whiteboard/tools/ToolBoxGraphicsItem.h"

#include <QPainter>
#include <QPropertyAnimation>

ToolBoxGraphicsItem::ToolBoxGraphicsItem()
    : m_pAnimation(new QPropertyAnimation(this, "opacity", this))
{
    m_pAnimation->setKeyValueAt(0.0, m_dStartOpacity);
    m_pAnimation->setKeyValueAt(1.0, m_dEndOpacity);
    m_pAnimation->setDuration(m_dwDuration);
    QGraphicsItem::setOpacity(m_dEndOpacity);
}

// A fade running the other way turns round from where it is.
void ToolBoxGraphicsItem::startFade(QAbstractAnimation::Direction direction)
{
    // The animation keeps its current time when its direction changes. If the pointer leaves 100
    // ms into a fade-out, the opacity is about 0.67 and the way back takes 100 ms, not the full
    // 300.
    m_pAnimation->setDirection(direction);
    if (m_pAnimation->state() != QAbstractAnimation::Running)
        m_pAnimation->start();
}

void ToolBoxGraphicsItem::paint(
    QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 226, 130));
    // The box is measured from the children at each paint, so it fits whatever the group holds.
    painter->drawRect(childrenBoundingRect());
    painter->restore();
    QGraphicsItemGroup::paint(painter, option, widget);
}

void ToolBoxGraphicsItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    startFade(QAbstractAnimation::Backward);
    QGraphicsItemGroup::hoverEnterEvent(event);
}

void ToolBoxGraphicsItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    startFade(QAbstractAnimation::Forward);
    QGraphicsItemGroup::hoverLeaveEvent(event);
}
