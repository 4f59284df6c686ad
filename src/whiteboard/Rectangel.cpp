#include "whiteboard/Rectangel.h"

#include <QPainter>

int Rectangel::GetType() const
{
    return ShapeRectangle;
}

// The corners become the rectangle's edges as they are, so a rectangle
// dragged up or to the left is drawn from its start corner too.
void Rectangel::Draw(QPainter* painter, const BoardCanvas& canvas) const
{
    PreparePainter(painter, PaintedLineWidth(), Qt::SquareCap, Qt::BevelJoin);
    const QPoint start = MapToBoard(GetStartPoint(), canvas.pixels);
    const QPoint end = MapToBoard(GetEndPoint(), canvas.pixels);
    QRect rect;
    rect.setCoords(start.x(), start.y(), end.x(), end.y());
    painter->drawRects(&rect, 1);
}
