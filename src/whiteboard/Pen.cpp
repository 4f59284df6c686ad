#include "whiteboard/Pen.h"

#include <QPainter>

int Pen::GetType() const
{
    return ShapePen;
}

// A smoothed stroke is painted from its fitted path, not from here.
void Pen::Draw(QPainter* painter, const BoardCanvas& canvas) const
{
    if (IsStrokeMarker())
        return;
    PreparePainter(painter, PaintedLineWidth(), canvas.smoothing ? Qt::RoundCap : Qt::SquareCap,
        canvas.smoothing ? Qt::MiterJoin : Qt::BevelJoin);
    painter->drawLine(
        MapToBoard(GetStartPoint(), canvas.pixels), MapToBoard(GetEndPoint(), canvas.pixels));
}
