#include "whiteboard/BoardRaster.h"

#include <QPainter>

#include <cstring>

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

// A copy of the pixels that never shares them: a painter may still draw
// into the source, and the target's buffer is reused when it fits.
void CopyInto(QImage& to, const QImage& from)
{
    if (from.isNull()) {
        to = QImage();
        return;
    }
    if (to.size() != from.size() || to.format() != from.format()
        || to.bytesPerLine() != from.bytesPerLine()) {
        to = from.copy();
        return;
    }
    std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
    to.setDevicePixelRatio(from.devicePixelRatio());
}

// Caps and mitred corners reach out by less than the pen's width.
QRectF Reached(const QRectF& rect, const Shape& shape)
{
    const qreal reach = shape.PaintedLineWidth();
    return rect.adjusted(-reach, -reach, reach, reach);
}

} // namespace

bool BoardRaster::IsSmoothedStroke(const Shape& shape, const BoardCanvas& canvas)
{
    return canvas.smoothing && shape.GetType() == ShapePen;
}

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

// The entries below the deeper kept picture are drawn with one painter per
// image; those above it one by one, each noting where it was drawn.
void BoardRaster::Rebuild(const ShapeStack& stack, const View& view, CurveGenerate& curves,
    quint64 edit, const QString& excludedId)
{
    m_View = view;
    m_dwEdit = edit;
    m_bValid = true;
    MakeTransparent(m_Beneath, view.size, view.pixelRatio);
    if (view.canvas.smoothing)
        MakeTransparent(m_Strokes, view.size, view.pixelRatio);
    else
        m_Strokes = QImage();
    m_Deeper.valid = false;
    m_Nearer.valid = false;
    m_TopAreas.clear();
    // A board drawn without its text being dragged is drawn anew once the
    // text is put down: nothing of it is worth keeping.
    const bool keep = excludedId.isEmpty();
    const size_t kept = keep && stack.size() > kKeptDepth ? stack.size() - kKeptDepth : 0;
    {
        QPainter beneath(&m_Beneath);
        beneath.setTransform(view.transform);
        QPainter strokes;
        if (!m_Strokes.isNull()) {
            strokes.begin(&m_Strokes);
            strokes.setTransform(view.transform);
        }
        for (size_t i = 0; i < (keep ? kept : stack.size()); ++i) {
            const Shape& entry = *stack[i];
            if (!excludedId.isEmpty() && entry.GetShapeId() == excludedId)
                continue;
            QPainter& painter = IsSmoothedStroke(entry, view.canvas) ? strokes : beneath;
            PaintShape(painter, entry, view.canvas, curves);
        }
    }
    m_dwEntries = keep ? kept : stack.size();
    if (!keep)
        return;
    Keep(m_Deeper, kept == 0 ? nullptr : stack[kept - 1].get());
    m_dwFirstTopArea = kept;
    for (size_t i = kept; i < stack.size(); ++i)
        Append(*stack[i], curves);
}

std::optional<QRect> BoardRaster::Follow(
    const ShapeStack& stack, CurveGenerate& curves, quint64 edit)
{
    if (!m_bValid || edit != m_dwEdit) {
        m_bValid = false;
        return std::nullopt;
    }
    if (stack.size() < m_dwEntries)
        return TakeOffTop(stack, curves);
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
    const std::optional<QRect> area = Draw(shape, curves);
    ++m_dwEntries;
    if (m_Deeper.valid) {
        m_TopAreas.push_back(area);
        KeepAsTheTopGrows(shape);
    }
    return area;
}

std::optional<QRect> BoardRaster::Draw(const Shape& shape, CurveGenerate& curves)
{
    QImage& image = IsSmoothedStroke(shape, m_View.canvas) ? m_Strokes : m_Beneath;
    QPainter painter(&image);
    painter.setTransform(m_View.transform);
    const std::optional<QRectF> area = PaintShape(painter, shape, m_View.canvas, curves);
    if (!area)
        return std::nullopt;
    // A pixel more on each side for the antialiasing.
    return m_View.transform.mapRect(*area).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// An undo: back to the nearest kept picture below what is left, and the
// entries above it drawn again. What is repainted is where the entries
// taken off had been drawn.
std::optional<QRect> BoardRaster::TakeOffTop(const ShapeStack& stack, CurveGenerate& curves)
{
    const Kept* kept = KeptBelow(stack);
    if (!kept) {
        m_bValid = false;
        return std::nullopt;
    }
    const std::optional<QRect> area = AreaFrom(stack.size());
    Restore(*kept);
    if (m_Nearer.entries > stack.size())
        m_Nearer.valid = false;
    m_TopAreas.resize(m_dwEntries - m_dwFirstTopArea);
    while (m_dwEntries < stack.size())
        Append(*stack[m_dwEntries], curves);
    return area;
}

const BoardRaster::Kept* BoardRaster::KeptBelow(const ShapeStack& stack) const
{
    for (const Kept* kept : { &m_Nearer, &m_Deeper }) {
        if (!kept->valid || kept->entries > stack.size())
            continue;
        const Shape* top = kept->entries == 0 ? nullptr : stack[kept->entries - 1].get();
        if (top == kept->top)
            return kept;
    }
    return nullptr;
}

void BoardRaster::Keep(Kept& kept, const Shape* top) const
{
    CopyInto(kept.beneath, m_Beneath);
    CopyInto(kept.strokes, m_Strokes);
    kept.entries = m_dwEntries;
    kept.top = top;
    kept.valid = true;
}

void BoardRaster::Restore(const Kept& kept)
{
    CopyInto(m_Beneath, kept.beneath);
    CopyInto(m_Strokes, kept.strokes);
    m_dwEntries = kept.entries;
}

// The nearer picture is taken two depths above the deeper one; once the top
// is a depth above it, it becomes the deeper one and a new nearer one is
// taken at the top.
void BoardRaster::KeepAsTheTopGrows(const Shape& top)
{
    if (!m_Nearer.valid) {
        if (m_dwEntries >= m_Deeper.entries + 2 * kKeptDepth)
            Keep(m_Nearer, &top);
        return;
    }
    if (m_dwEntries < m_Nearer.entries + kKeptDepth)
        return;
    std::swap(m_Deeper, m_Nearer);
    Keep(m_Nearer, &top);
    while (m_dwFirstTopArea < m_Deeper.entries) {
        m_TopAreas.pop_front();
        ++m_dwFirstTopArea;
    }
}

std::optional<QRect> BoardRaster::AreaFrom(size_t first) const
{
    QRect united;
    for (size_t i = first - m_dwFirstTopArea; i < m_TopAreas.size(); ++i) {
        if (!m_TopAreas[i])
            return std::nullopt;
        united |= *m_TopAreas[i];
    }
    return united;
}

std::optional<size_t> BoardRaster::KeptEntries() const
{
    return m_Deeper.valid ? std::optional<size_t>(m_Deeper.entries) : std::nullopt;
}
