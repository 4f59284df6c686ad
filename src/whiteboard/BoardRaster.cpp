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

void BoardRaster::PaintShape(
    QPainter& painter, const Shape& shape, const BoardCanvas& canvas, CurveGenerate& curves)
{
    if (!IsSmoothedStroke(shape, canvas)) {
        shape.Draw(&painter, canvas);
        return;
    }
    const QString id = shape.GetShapeId();
    if (id.isEmpty())
        return;
    const QPainterPath path = id == curves.get_current_shape_id()
        ? curves.generate_current_bezier()
        : curves.generate_bezier_by_id(id);
    // A stroke of one point fits to a path without length: nothing to see.
    if (path.elementCount() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(shape.GetPenColor(), Qt::SolidPattern), shape.PaintedLineWidth(),
        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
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

void BoardRaster::Follow(const ShapeStack& stack, CurveGenerate& curves, quint64 edit)
{
    if (!m_bValid || edit != m_dwEdit || stack.size() < m_dwEntries) {
        m_bValid = false;
        return;
    }
    while (m_dwEntries < stack.size())
        Append(*stack[m_dwEntries], curves);
}

void BoardRaster::Append(const Shape& shape, CurveGenerate& curves)
{
    if (!m_bValid)
        return;
    ++m_dwEntries;
    QImage& image = IsSmoothedStroke(shape, m_View.canvas) ? m_Strokes : m_Beneath;
    QPainter painter(&image);
    painter.setTransform(m_View.transform);
    PaintShape(painter, shape, m_View.canvas, curves);
}
