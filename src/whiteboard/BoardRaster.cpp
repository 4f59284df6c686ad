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

// A text being dragged is painted by the surface, not into the images.
bool BoardRaster::IsExcluded(const Shape& shape) const
{
    return !m_strExcludedId.isEmpty() && shape.GetShapeId() == m_strExcludedId;
}

QPen BoardRaster::StrokePen(const Shape& shape)
{
    return QPen(QBrush(shape.GetPenColor(), Qt::SolidPattern), shape.PaintedLineWidth(),
        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

std::optional<StrokeRenderer::Request> BoardRaster::HeavyStroke(
    const Shape& shape, CurveGenerate& curves) const
{
    if (!IsSmoothedStroke(shape, m_View.canvas))
        return std::nullopt;
    const QString id = shape.GetShapeId();
    const CurveGenerate::Stroke* stroke
        = id.isEmpty() || id == curves.get_current_shape_id() ? nullptr : curves.stroke(id);
    if (!stroke)
        return std::nullopt;
    StrokeRenderer::Request request { *stroke, curves.canvas_size(), StrokePen(shape),
        m_View.transform, m_View.size * m_View.pixelRatio, m_View.pixelRatio };
    if (!StrokeRenderer::IsHeavy(request))
        return std::nullopt;
    return request;
}

std::optional<QRect> BoardRaster::LayPicture(
    QPainter& painter, const StrokeRenderer::Request& request)
{
    const StrokeRenderer::Picture* picture = m_Renderer.Find(request);
    if (!picture) {
        m_bWaiting = true;
        return std::nullopt;
    }
    if (picture->image.isNull())
        return QRect();
    const qreal ratio = request.pixelRatio;
    const QRectF area(QPointF(picture->offset) / ratio, QSizeF(picture->image.size()) / ratio);
    painter.save();
    painter.resetTransform();
    painter.drawImage(area.topLeft(), picture->image);
    painter.restore();
    return area.toAlignedRect();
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
    painter.setPen(StrokePen(shape));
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
    m_bWaiting = false;
    m_strExcludedId = excludedId;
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
        const size_t end = keep ? kept : stack.size();
        m_dwEntries = 0;
        while (m_dwEntries < end && PaintNext(stack, beneath, strokes, curves)) { }
    }
    // Waiting below the kept depth, the board keeps no picture until it is
    // drawn anew: an undo then draws it anew.
    if (!keep || m_bWaiting)
        return;
    Keep(m_Deeper, m_dwEntries == 0 ? nullptr : stack[m_dwEntries - 1].get());
    m_dwFirstTopArea = m_dwEntries;
    while (m_dwEntries < stack.size() && !m_bWaiting)
        AppendNext(stack, curves);
}

// With the painters of a board drawn anew: the entry at m_dwEntries, or the
// heavy stroke it begins, and on past it; false while the board waits.
bool BoardRaster::PaintNext(
    const ShapeStack& stack, QPainter& beneath, QPainter& strokes, CurveGenerate& curves)
{
    if (const auto run = HeavyRun(stack, m_dwEntries)) {
        if (!LayPicture(beneath, run->request))
            return false;
        m_dwEntries += run->entries;
        return true;
    }
    const Shape& entry = *stack[m_dwEntries];
    QPainter& painter = IsSmoothedStroke(entry, m_View.canvas) ? strokes : beneath;
    const auto heavy = IsExcluded(entry) ? std::nullopt : HeavyStroke(entry, curves);
    if (heavy && !LayPicture(painter, *heavy))
        return false;
    if (!heavy && !IsExcluded(entry))
        PaintShape(painter, entry, m_View.canvas, curves);
    ++m_dwEntries;
    return true;
}

// The next entry of the stack or, at the start of an unsmoothed stroke too
// heavy to paint on the spot, the whole stroke at once.
std::optional<QRect> BoardRaster::AppendNext(const ShapeStack& stack, CurveGenerate& curves)
{
    const auto run = HeavyRun(stack, m_dwEntries);
    if (!run)
        return Append(*stack[m_dwEntries], curves);
    QPainter painter(&m_Beneath);
    painter.setTransform(m_View.transform);
    const std::optional<QRect> laid = LayPicture(painter, run->request);
    if (!laid)
        return std::nullopt;
    const std::optional<QRect> area = laid->adjusted(-1, -1, 1, 1);
    m_dwEntries += run->entries;
    if (m_Deeper.valid) {
        m_TopAreas.push_back(area);
        m_TopAreas.insert(m_TopAreas.end(), run->entries - 1, QRect());
        KeepAsTheTopGrows(*stack[m_dwEntries - 1]);
    }
    return area;
}

// An unsmoothed stroke: its opening marker, a Line per point, its closing
// marker, all of one id. Each Line is one segment of the picture.
std::optional<BoardRaster::HeavyRunOf> BoardRaster::HeavyRun(
    const ShapeStack& stack, size_t first) const
{
    if (m_View.canvas.smoothing || first >= stack.size())
        return std::nullopt;
    const Shape& open = *stack[first];
    if (open.GetType() != ShapePen || !open.IsStrokeMarker())
        return std::nullopt;
    const QString& id = open.GetShapeId();
    CurveGenerate::Stroke segments;
    size_t i = first + 1;
    for (; i < stack.size() && stack[i]->GetType() == ShapeLine && stack[i]->GetShapeId() == id;
         ++i)
        segments.points << stack[i]->GetStartPoint() << stack[i]->GetEndPoint();
    if (i == first + 1 || i >= stack.size() || !stack[i]->IsStrokeMarker()
        || stack[i]->GetShapeId() != id)
        return std::nullopt;
    const Shape& line = *stack[i - 1];
    StrokeRenderer::Request request { segments, m_View.canvas.pixels,
        QPen(QBrush(line.GetPenColor(), Qt::SolidPattern), line.PaintedLineWidth(), Qt::SolidLine,
            Qt::RoundCap, Qt::RoundJoin),
        m_View.transform, m_View.size * m_View.pixelRatio, m_View.pixelRatio, false };
    if (!StrokeRenderer::IsHeavy(request))
        return std::nullopt;
    return HeavyRunOf { request, i + 1 - first };
}

std::optional<QRect> BoardRaster::Follow(
    const ShapeStack& stack, CurveGenerate& curves, quint64 edit)
{
    if (!m_bValid || edit != m_dwEdit) {
        m_bValid = false;
        return std::nullopt;
    }
    m_bWaiting = false;
    if (stack.size() < m_dwEntries)
        return TakeOffTop(stack, curves);
    std::optional<QRect> drawn = QRect();
    while (m_dwEntries < stack.size()) {
        const std::optional<QRect> area = AppendNext(stack, curves);
        if (m_bWaiting)
            break;
        drawn = area && drawn ? std::optional<QRect>(*drawn | *area) : std::nullopt;
    }
    return drawn;
}

// A peer's shape repaints only where it lies, so that the page picture
// beneath the board is not scaled and drawn again whole for every shape.
std::optional<QRect> BoardRaster::Append(const Shape& shape, CurveGenerate& curves)
{
    if (!m_bValid || m_bWaiting)
        return std::nullopt;
    const std::optional<QRect> area = IsExcluded(shape) ? QRect() : Draw(shape, curves);
    if (m_bWaiting)
        return std::nullopt;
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
    if (const auto heavy = HeavyStroke(shape, curves)) {
        const std::optional<QRect> laid = LayPicture(painter, *heavy);
        return laid ? std::optional<QRect>(laid->adjusted(-1, -1, 1, 1)) : std::nullopt;
    }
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
    while (m_dwEntries < stack.size() && !m_bWaiting)
        AppendNext(stack, curves);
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
