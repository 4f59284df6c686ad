/*
 * Holds a shape's geometry, style and highlight state, and the helpers its kinds draw with. A Draw
 * sets up the painter with PreparePainter, then passes points through MapToBoard. Clamping and
 * mapping leave the stored values as they were.
 */
#include "whiteboard/Shape.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

const QColor Shape::kHighlightColor(255, 9, 255);
const QColor Shape::kNothingSaved(3, 3, 3);

namespace {

// Wider than any pen the palette offers many times over; a peer's width
// beyond it would cover the page.
constexpr int kMaxLineWidth = 40;

} // namespace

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
        // From (100,100) to (160,70) the side is min(60, 30) = 30, so the end becomes (130,70). A
        // drag along one axis gives side 0 and collapses onto start.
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

void Shape::Highlight()
{
    // Call Restore before highlighting again: a second call here would save the highlight colour
    // over the shape's own.
    m_SavedPenColor = m_PenColor;
    m_PenColor = kHighlightColor;
}

bool Shape::Restore()
{
    // The saved colour is not cleared, so a repeated Restore finds both equal and reports no
    // change.
    if (m_SavedPenColor == m_PenColor || m_SavedPenColor == kNothingSaved)
        return false;
    m_PenColor = m_SavedPenColor;
    return true;
}

QPoint Shape::MapToBoard(QPoint point, const QSize& pixels)
{
    if (pixels.isEmpty() || point.isNull())
        return point;
    // Multiplying first keeps the precision: x 333 on a canvas 1024 wide gives 340992 / 800 = 426.
    return QPoint(point.x() * pixels.width() / 800, point.y() * pixels.height() / 600);
}

int Shape::PaintedLineWidth() const
{
    return std::clamp(m_dwLineWidth, 0, kMaxLineWidth);
}

void Shape::PreparePainter(QPainter* painter, double width, Qt::PenCapStyle cap,
    Qt::PenJoinStyle join, const QColor& color) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor pen = color.isValid() ? color : m_PenColor;
    painter->setPen(QPen(QBrush(pen, Qt::SolidPattern), width, Qt::SolidLine, cap, join));
    painter->setBrush(QBrush(m_FillColor, Qt::SolidPattern));
}
