#include "widgets/PaintedCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

void PaintCard(QWidget* widget)
{
    const int width = widget->width();
    const int height = widget->height();
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath card;
    card.setFillRule(Qt::WindingFill);
    card.addRect(kCardShadow, kCardShadow, width - 2 * kCardShadow, height - 2 * kCardShadow);
    painter.fillPath(card, QBrush(Qt::white));
    for (int i = 0; i < kCardShadow; ++i) {
        const int grey = 200 + 4 * i;
        painter.setPen(QPen(QColor(grey, grey, grey, qMax(0, 100 - 10 * i)), 1));
        painter.drawRect(QRect(kCardShadow - i, kCardShadow - i, width - 2 * kCardShadow + 2 * i,
            height - 2 * kCardShadow + 2 * i));
    }
}
