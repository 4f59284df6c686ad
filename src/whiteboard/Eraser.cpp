/*
 * Draws the eraser trail as one straight white line of width 3, ignoring the shape's own pen and
 * width.
 */
#include "whiteboard/Eraser.h"

#include <QPainter>

int Eraser::GetType() const
{
    return ShapeEraser;
}

void Eraser::Draw(QPainter* painter, const BoardCanvas& canvas) const
{
    PreparePainter(painter, 3.0, Qt::RoundCap, Qt::MiterJoin, Qt::white);
    painter->drawLine(
        MapToBoard(GetStartPoint(), canvas.pixels), MapToBoard(GetEndPoint(), canvas.pixels));
}
