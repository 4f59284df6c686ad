#include "window/participants/ParticipantListStyle.h"

#include <QPainter>
#include <QStyleOption>

const QColor ParticipantListStyle::kBackground(0xFA, 0xFB, 0xFC);
const QColor ParticipantListStyle::kHover(0xEE, 0xEE, 0xEE);
const QColor ParticipantListStyle::kBorder(0xDA, 0xDB, 0xDC);

// The frame is the one-pixel line along the right edge.
void ParticipantListStyle::drawControl(ControlElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    if (element != CE_ShapedFrame) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect& rect = option->rect;
    painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), kBorder);
}

// An item and the rest of its row alike: a selected item keeps the
// background; only the item under the pointer (not selected) turns grey.
void ParticipantListStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    if (element != PE_PanelItemViewItem && element != PE_PanelItemViewRow) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool hovered = (option->state & State_MouseOver) && !(option->state & State_Selected);
    painter->fillRect(option->rect, hovered ? kHover : kBackground);
}

QRect ParticipantListStyle::subElementRect(
    SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_ShapedFrameContents)
        return option->rect.adjusted(0, 0, -1, 0);
    return QProxyStyle::subElementRect(element, option, widget);
}
