#include "whiteboard/BoardRaster.h"

#include <QPainter>

bool BoardRaster::View::operator==(const View& other) const
{
    return size == other.size && pixelRatio == other.pixelRatio && transform == other.transform
        && canvas.pixels == other.canvas.pixels && canvas.scale == other.canvas.scale
        && canvas.smoothing == other.canvas.smoothing;
}

namespace {

// Cleared in place when the size stays: a board drawn anew (a zoom, a
// page shown again) reuses its pictures instead of allocating new ones.
void MakeTransparent(QImage& image, const QSize& size, qreal pixelRatio)
{
    if (image.size() != size * pixelRatio)
        image = QImage(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
}

} // namespace

bool BoardRaster::IsSmoothedStroke(const Shape& shape, const BoardCanvas& canvas)
{
    return canvas.smoothing && shape.GetType() == ShapePen;
}

namespace {

// Caps and mitred corners reach out by less than the pen's width.
QRectF Reached(const QRectF& rect, const Shape& shape)
{
    const qreal reach = shape.PaintedLineWidth();
    return rect.adjusted(-reach, -reach, reach, reach);
}

} // namespace

std::optional<QRectF> BoardRaster::PaintShape(
    QPainter& painter, const Shape& shape, const BoardCanvas& canvas, CurveGenerate& curves)
{
    if (!IsSmoothedStroke(shape, canvas)) {
        shape.Draw(&painter, canvas);
        if (shape.GetType() == ShapeText)
            return std::nullopt;
        if (shape.IsStrokeMarker())
            return QRectF();
        const QPointF start = Shape::MapToBoard(shape.GetStartPoint(), canvas.pixels);
        const QPointF end = Shape::MapToBoard(shape.GetEndPoint(), canvas.pixels);
        return Reached(QRectF(start, end).normalized(), shape);
    }
    const QString id = shape.GetShapeId();
    if (id.isEmpty())
        return QRectF();
    const QPainterPath path = id == curves.get_current_shape_id()
        ? curves.generate_current_bezier()
        : curves.generate_bezier_by_id(id);
    // A stroke of one point fits to a path without length: nothing to see.
    if (path.elementCount() < 2)
        return QRectF();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(shape.GetPenColor(), Qt::SolidPattern), shape.PaintedLineWidth(),
        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    // The curves lie within their control points.
    return Reached(path.controlPointRect(), shape);
}

void BoardRaster::Rebuild(const ShapeStack& stack, const View& view, CurveGenerate& curves,
    quint64 edit, const QString& excludedId)
{
    m_View = view;
    m_dwEdit = edit;
    m_dwEntries = stack.size();
    MakeTransparent(m_Beneath, view.size, view.pixelRatio);
    if (view.canvas.smoothing)
        MakeTransparent(m_Strokes, view.size, view.pixelRatio);
    else
        m_Strokes = QImage();
    QPainter beneath(&m_Beneath);
    beneath.setTransform(view.transform);
    QPainter strokes;
    if (!m_Strokes.isNull()) {
        strokes.begin(&m_Strokes);
        strokes.setTransform(view.transform);
    }
    for (const auto& entry : stack) {
        if (!excludedId.isEmpty() && entry->GetShapeId() == excludedId)
            continue;
        QPainter& painter = IsSmoothedStroke(*entry, view.canvas) ? strokes : beneath;
        PaintShape(painter, *entry, view.canvas, curves);
    }
    m_bValid = true;
}

std::optional<QRect> BoardRaster::Follow(
    const ShapeStack& stack, CurveGenerate& curves, quint64 edit)
{
    if (!m_bValid || edit != m_dwEdit || stack.size() < m_dwEntries) {
        m_bValid = false;
        return std::nullopt;
    }
    std::optional<QRect> drawn = QRect();
    while (m_dwEntries < stack.size()) {
        const std::optional<QRect> area = Append(*stack[m_dwEntries], curves);
        drawn = area && drawn ? std::optional<QRect>(*drawn | *area) : std::nullopt;
    }
    return drawn;
}

// A peer's shape repaints only where it lies, so that the page picture
// beneath the board is not scaled and drawn again whole for every shape.
std::optional<QRect> BoardRaster::Append(const Shape& shape, CurveGenerate& curves)
{
    if (!m_bValid)
        return std::nullopt;
    ++m_dwEntries;
    QImage& image = IsSmoothedStroke(shape, m_View.canvas) ? m_Strokes : m_Beneath;
    QPainter painter(&image);
    painter.setTransform(m_View.transform);
    const std::optional<QRectF> area = PaintShape(painter, shape, m_View.canvas, curves);
    if (!area)
        return std::nullopt;
    // A pixel more on each side for the antialiasing.
    return m_View.transform.mapRect(*area).toAlignedRect().adjusted(-1, -1, 1, 1);
}
