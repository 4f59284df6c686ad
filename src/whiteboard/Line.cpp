/*
 * Draws a straight line between the two mapped end points, in the shape's own pen colour and
 * clamped width.
 */
#include "whiteboard/Line.h"

#include <QPainter>

int Line::GetType() const
{
    return ShapeLine;
}

void Line::Draw(QPainter* painter, const BoardCanvas& canvas) const
{
    PreparePainter(painter, PaintedLineWidth(), Qt::RoundCap, Qt::MiterJoin);
    painter->drawLine(
        MapToBoard(GetStartPoint(), canvas.pixels), MapToBoard(GetEndPoint(), canvas.pixels));
}
