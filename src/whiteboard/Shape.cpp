#include "whiteboard/Shape.h"

#include <algorithm>
#include <cstdlib>

Shape::~Shape() = default;

void Shape::SetText(const QString&) { }

QString Shape::GetText() const
{
    return QString();
}

namespace {

// The coordinate `side` away from `from`, on the side where `to` lies.
int SquareCoordinate(int from, int to, int side)
{
    return from <= to ? from + side : from - side;
}

} // namespace

void Shape::SetPoints(QPoint start, QPoint end, bool square)
{
    m_ptStart = start;
    if (square) {
        const int side = std::min(std::abs(start.x() - end.x()), std::abs(start.y() - end.y()));
        end = QPoint(
            SquareCoordinate(start.x(), end.x(), side), SquareCoordinate(start.y(), end.y(), side));
    }
    m_ptEnd = end;
}

void Shape::SetStyle(const QColor& pen, const QColor& fill, int width)
{
    m_PenColor = pen;
    m_FillColor = fill;
    m_dwLineWidth = width;
}

bool Shape::IsStrokeMarker() const
{
    return GetType() == ShapePen && m_ptStart.isNull() && m_ptEnd.isNull();
}
