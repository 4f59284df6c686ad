#include "widgets/PaintedCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

namespace {

void DrawCard(QPainter& painter, int width, int height)
{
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

} // namespace

// A popup open over the lesson is repainted wherever the board or the chat
// beneath it changes: the antialiased card is drawn once for its size and
// then copied.
void PaintCard(QWidget* widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QString key = QStringLiteral("nvclass-card-%1x%2@%3")
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(ratio);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap(widget->size() * ratio);
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter painter(&card);
        DrawCard(painter, widget->width(), widget->height());
        painter.end();
        QPixmapCache::insert(key, card);
    }
    QPainter(widget).drawPixmap(0, 0, card);
}
