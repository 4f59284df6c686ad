/*
 * Finds the shape or text under a board point by walking the stack from its front and stopping at
 * the first match. EraserTarget tests strokes through HitsStroke and hands the other kinds to
 * HitsFigure, while HoveredText looks at texts alone. Both text boxes come from the same Measure
 * but cover different areas, so a text can be found by the eraser at a point where hovering misses
 * it.
 */
#include "whiteboard/ShapeHitTest.h"

#include "whiteboard/Text.h"

#include <QFontMetrics>
#include <QLineF>

#include <algorithm>

namespace {

// A text's measures: ascent and descent in pixels, width in board units,
// and its number of lines.
struct TextMeasure
{
    int ascent = 0;
    int descent = 0;
    int width = 0;
    int lines = 0;
};

TextMeasure Measure(const Text& text, const QSize& board)
{
    // An empty board would make the division by its width fail; at 800 by 600 one pixel equals one
    // board unit.
    const QSize pixels = board.isEmpty() ? QSize(800, 600) : board;
    const QFontMetrics metrics(text.HitFont(pixels.height()));
    const QStringList lines = text.Lines();
    int widest = 0;
    // Each line is measured by itself, as this boundingRect overload does not break text at
    // newlines.
    for (const QString& line : lines)
        widest = std::max(widest, metrics.boundingRect(line).width());
    return { metrics.ascent(), metrics.descent(), widest * 800 / pixels.width(),
        int(lines.size()) };
}

QRect Span(int left, int top, int right, int bottom)
{
    // setCoords takes right and bottom as the last coordinates inside, which is what makes the
    // edges count as hits.
    QRect rect;
    rect.setCoords(left, top, right, bottom);
    return rect;
}

// A Euclidean distance, cut toward zero.
int Distance(QPoint a, QPoint b)
{
    return int(QLineF(a, b).length());
}

bool HitsFigure(const Shape& shape, QPoint p, const QSize& board)
{
    const QPoint start = shape.GetStartPoint();
    const QPoint end = shape.GetEndPoint();
    switch (shape.GetType()) {
    case ShapeRectangle:
        return Span(std::min(start.x(), end.x()), std::min(start.y(), end.y()),
            std::max(start.x(), end.x()), std::max(start.y(), end.y()))
            .contains(p);
    case ShapeLine:
        // A point near the line adds little to the way from end to end. For a line from (0,0) to
        // (100,0), the point (50,12) gives 51 + 51 = 102 and hits, while (50,15) gives 104 and
        // misses.
        return Distance(start, end) + 2 >= Distance(p, start) + Distance(p, end);
    case ShapeText:
        return ShapeHitTest::TextEraserBox(static_cast<const Text&>(shape), board).contains(p);
    default:
        return false;
    }
}

} // namespace

namespace ShapeHitTest {

QRect TextHoverBox(const Text& text, const QSize& board)
{
    const TextMeasure m = Measure(text, board);
    const QPoint origin = text.GetStartPoint();
    // With ascent 14 and descent 4, one or two lines give a height of 18, three give 36 and four
    // give 54. It counts from the origin, not from the box's lowered top.
    const int height = m.lines < 3 ? m.ascent + m.descent : (m.lines - 1) * (m.ascent + m.descent);
    return Span(origin.x(), origin.y() + m.ascent / 4, origin.x() + m.width, origin.y() + height);
}

QRect TextEraserBox(const Text& text, const QSize& board)
{
    const TextMeasure m = Measure(text, board);
    const QPoint origin = text.GetStartPoint();
    return Span(origin.x(), origin.y() - m.ascent, origin.x() + m.width,
        origin.y() + m.lines * (m.ascent + m.descent));
}

bool HitsStroke(QPolygon polygon, QPoint p)
{
    QRect bounds = polygon.boundingRect();
    // A flat stroke at y = 100 has height 1 and gains points at y 80 and 121. The polygon is a
    // copy, so the caller's points stay as they are.
    if (bounds.height() < 21) {
        polygon << QPoint(bounds.left(), bounds.top() - 20)
                << QPoint(bounds.right() + 1, bounds.top() - 20)
                << QPoint(bounds.left(), bounds.bottom() + 21)
                << QPoint(bounds.right() + 1, bounds.bottom() + 21);
        // The bounds are taken again so that the sideways points below span the height just added.
        bounds = polygon.boundingRect();
    }
    if (bounds.width() < 21) {
        polygon << QPoint(bounds.left() - 20, bounds.top())
                << QPoint(bounds.left() - 20, bounds.bottom() + 1)
                << QPoint(bounds.right() + 21, bounds.top())
                << QPoint(bounds.right() + 21, bounds.bottom() + 1);
    }
    return polygon.containsPoint(p, Qt::OddEvenFill);
}

// Without smoothing a stroke is the run between two markers, its segments
// gathered into one polygon; with smoothing it is one Pen whose points the
// curves keep.
QString EraserTarget(const ShapeStack& stack, QPoint p, const QSize& board, bool smoothing,
    const CurveGenerate& curves)
{
    QPolygon polygon;
    bool inStroke = false;
    for (const auto& entry : stack) {
        const Shape& shape = *entry;
        const int type = shape.GetType();
        if (type == ShapeLine && inStroke) {
            polygon << shape.GetStartPoint() << shape.GetEndPoint();
        } else if (type == ShapePen && smoothing) {
            // A stroke the curves hold no points for is passed over, and the search goes on.
            const QVector<QPoint>* points = curves.get_vector_points_by_id(shape.GetShapeId());
            if (points && !points->isEmpty() && HitsStroke(QPolygon(*points), p))
                return shape.GetShapeId();
        } else if (type == ShapePen) {
            if (inStroke && HitsStroke(polygon, p))
                return shape.GetShapeId();
            polygon.clear();
            inStroke = !inStroke;
        } else if (HitsFigure(shape, p, board)) {
            return shape.GetShapeId();
        }
    }
    return QString();
}

Text* HoveredText(const ShapeStack& stack, QPoint p, const QSize& board)
{
    for (const auto& entry : stack) {
        if (entry->GetType() != ShapeText)
            continue;
        // The cast relies on the type code checked above. The returned pointer is borrowed from
        // the stack entry, so it must not outlive it.
        auto* text = static_cast<Text*>(entry.get());
        if (TextHoverBox(*text, board).contains(p))
            return text;
    }
    return nullptr;
}

} // namespace ShapeHitTest
