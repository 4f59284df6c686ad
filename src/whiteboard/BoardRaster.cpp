#include "whiteboard/BoardRaster.h"

#include "whiteboard/Text.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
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

// One piece of a path: a line or a curve, from the point before it.
struct PathPiece
{
    int first = 0; // its first element
    int subpath = 0;
    bool near = false;
};

// Whether the piece's control points (which hold the curve) come within
// `near` once mapped; `from` is the point the piece starts at.
bool PieceNear(const QPainterPath& path, int first, int count, QPointF from,
    const QTransform& transform, const QRectF& near, qreal reach)
{
    // Not QRectF's union: it leaves out rectangles without size.
    QPointF low = from;
    QPointF high = from;
    for (int i = first; i < first + count; ++i) {
        const QPainterPath::Element point = path.elementAt(i);
        low = QPointF(std::min(low.x(), point.x), std::min(low.y(), point.y));
        high = QPointF(std::max(high.x(), point.x), std::max(high.y(), point.y));
    }
    const QRectF hull(low - QPointF(reach, reach), high + QPointF(reach, reach));
    return transform.mapRect(hull).intersects(near);
}

std::vector<PathPiece> Pieces(
    const QPainterPath& path, const QTransform& transform, const QRectF& near, qreal reach)
{
    std::vector<PathPiece> pieces;
    int subpath = 0;
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            ++subpath;
        } else {
            const int count = element.isCurveTo() ? 3 : 1;
            pieces.push_back(
                { i, subpath, PieceNear(path, i, count, at, transform, near, reach) });
            i += count - 1;
        }
        at = QPointF(path.elementAt(i));
    }
    return pieces;
}

void AppendPiece(QPainterPath& to, const QPainterPath& path, const PathPiece& piece)
{
    const QPainterPath::Element element = path.elementAt(piece.first);
    if (element.isLineTo()) {
        to.lineTo(element);
        return;
    }
    to.cubicTo(element, path.elementAt(piece.first + 1), path.elementAt(piece.first + 2));
}

// The part of a stroke's path that can ink `area` (surface pixels, the path
// under `transform`): its pieces that come within `reach` of it, each run of
// them with the piece before and after it. Inside the area the pen's edges,
// its joins and how often it passes over a pixel are then those of the
// whole path, so the pixels come out the same, while the stroker and the
// rasteriser work only along that part. The caps of the part lie a piece
// away, out of the area. Empty when no piece comes near.
QPainterPath NearPart(
    const QPainterPath& path, const QTransform& transform, const QRect& area, qreal reach)
{
    // A pixel more for the antialiasing.
    const QRectF near = QRectF(area).adjusted(-1, -1, 1, 1);
    const std::vector<PathPiece> pieces = Pieces(path, transform, near, reach);
    const auto kept = [&pieces](size_t i) {
        const auto nearAt = [&](size_t j) {
            return j < pieces.size() && pieces[j].subpath == pieces[i].subpath && pieces[j].near;
        };
        return nearAt(i) || (i > 0 && nearAt(i - 1)) || nearAt(i + 1);
    };
    QPainterPath part;
    size_t keptPieces = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!kept(i))
            continue;
        ++keptPieces;
        // A piece starts at the last element before it.
        if (i == 0 || !kept(i - 1) || pieces[i - 1].subpath != pieces[i].subpath)
            part.moveTo(path.elementAt(pieces[i].first - 1));
        AppendPiece(part, path, pieces[i]);
    }
    return keptPieces == pieces.size() ? path : part;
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

QRectF BoardRaster::PaintShape(
    QPainter& painter, const Shape& shape, const BoardCanvas& canvas, CurveGenerate& curves)
{
    if (!IsSmoothedStroke(shape, canvas)) {
        shape.Draw(&painter, canvas);
        if (shape.GetType() == ShapeText)
            return static_cast<const Text&>(shape).PaintedRect(painter, canvas);
        if (shape.IsStrokeMarker())
            return QRectF();
        const QPointF start = Shape::MapToBoard(shape.GetStartPoint(), canvas.pixels);
        const QPointF end = Shape::MapToBoard(shape.GetEndPoint(), canvas.pixels);
        return Reached(QRectF(start, end).normalized(), shape);
    }
    const QPainterPath path = StrokePath(shape, curves);
    // A stroke of one point fits to a path without length: nothing to see.
    if (path.elementCount() < 2)
        return QRectF();
    PaintStroke(painter, shape, path);
    // The curves lie within their control points.
    return Reached(path.controlPointRect(), shape);
}

QPainterPath BoardRaster::StrokePath(const Shape& shape, CurveGenerate& curves)
{
    const QString id = shape.GetShapeId();
    if (id.isEmpty())
        return QPainterPath();
    return id == curves.get_current_shape_id() ? curves.generate_current_bezier()
                                               : curves.generate_bezier_by_id(id);
}

void BoardRaster::PaintStroke(QPainter& painter, const Shape& shape, const QPainterPath& path)
{
    if (path.elementCount() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(StrokePen(shape));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void BoardRaster::Rebuild(const ShapeStack& stack, const View& view, CurveGenerate& curves,
    quint64 edit, const QString& excludedId)
{
    // Clearing the images counts into the first slice: the first writes to
    // a fresh image cost more than drawing a hundred shapes into it.
    QElapsedTimer slice;
    slice.start();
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
    m_Index.Reset(QRect(QPoint(), view.size), stack.size());
    m_dwEntries = 0;
    // A board drawn without its text being dragged is drawn anew once the
    // text is put down: nothing of it is worth keeping.
    m_bKeep = excludedId.isEmpty();
    m_dwBulkEnd = !m_bKeep ? SIZE_MAX : stack.size() > kKeptDepth ? stack.size() - kKeptDepth : 0;
    DrawSlice(stack, curves, slice);
}

bool BoardRaster::TimeSpent(const QElapsedTimer& slice) const
{
    return m_iSliceMs >= 0 && slice.nsecsElapsed() >= qint64(m_iSliceMs) * 1000000;
}

bool BoardRaster::Spent(const QElapsedTimer& slice) const
{
    return m_dwEntries >= m_dwSliceStart + m_dwSliceEntries && TimeSpent(slice);
}

// For one slice: the entries below the deeper kept picture with one painter
// per image, then that picture, then the entries above it one by one, each
// kept picture taken as the top grows. Taking the deeper picture writes two
// images' worth of fresh memory the first time, which costs about a slice:
// it starts a slice of its own, unless the board's first slice draws it all
// (a board that fits in one is drawn in one).
std::optional<QRect> BoardRaster::DrawSlice(
    const ShapeStack& stack, CurveGenerate& curves, const QElapsedTimer& slice)
{
    m_dwSliceStart = m_dwEntries;
    std::optional<QRect> drawn = QRect();
    const size_t bulkEnd = std::min(m_dwBulkEnd, stack.size());
    if (m_dwEntries < bulkEnd) {
        PaintBelowKept(stack, curves, bulkEnd, slice);
        drawn = std::nullopt;
    }
    const bool keepDue = m_bKeep && !m_Deeper.valid && !m_bWaiting && m_dwEntries >= bulkEnd;
    if (keepDue && m_dwEntries > m_dwSliceStart && (m_dwSliceStart > 0 || TimeSpent(slice))) {
        m_bDrawing = true;
        return drawn;
    }
    if (keepDue)
        Keep(m_Deeper, m_dwEntries == 0 ? nullptr : stack[m_dwEntries - 1].get());
    while (m_Deeper.valid && m_dwEntries < stack.size() && !m_bWaiting) {
        const std::optional<QRect> area = AppendNext(stack, curves);
        if (m_bWaiting)
            break;
        drawn = area && drawn ? std::optional<QRect>(*drawn | *area) : std::nullopt;
        if (Spent(slice))
            break;
    }
    m_bDrawing = !m_bWaiting && m_dwEntries < stack.size();
    return drawn;
}

void BoardRaster::PaintBelowKept(
    const ShapeStack& stack, CurveGenerate& curves, size_t end, const QElapsedTimer& slice)
{
    QPainter beneath(&m_Beneath);
    beneath.setTransform(m_View.transform);
    QPainter strokes;
    if (!m_Strokes.isNull()) {
        strokes.begin(&m_Strokes);
        strokes.setTransform(m_View.transform);
    }
    while (m_dwEntries < end && PaintNext(stack, beneath, strokes, curves) && !Spent(slice)) { }
}

// With the painters of a board drawn anew: the entry at m_dwEntries, or the
// heavy stroke it begins, and on past it; false while the board waits.
bool BoardRaster::PaintNext(
    const ShapeStack& stack, QPainter& beneath, QPainter& strokes, CurveGenerate& curves)
{
    if (const auto run = HeavyRun(stack, m_dwEntries)) {
        const std::optional<QRect> laid = LayPicture(beneath, run->request);
        if (!laid)
            return false;
        IndexRun(*laid, run->entries);
        return true;
    }
    const Shape& entry = *stack[m_dwEntries];
    QRect area;
    if (!PaintEntry(
            IsSmoothedStroke(entry, m_View.canvas) ? strokes : beneath, entry, curves, area))
        return false;
    m_Index.Push(area);
    ++m_dwEntries;
    return true;
}

bool BoardRaster::PaintEntry(
    QPainter& painter, const Shape& shape, CurveGenerate& curves, QRect& area)
{
    area = QRect();
    if (IsExcluded(shape))
        return true;
    if (const auto heavy = HeavyStroke(shape, curves)) {
        const std::optional<QRect> laid = LayPicture(painter, *heavy);
        if (!laid)
            return false;
        area = laid->isNull() ? QRect() : laid->adjusted(-1, -1, 1, 1);
        return true;
    }
    const QRectF painted = PaintShape(painter, shape, m_View.canvas, curves);
    // A pixel more on each side for the antialiasing.
    if (!painted.isEmpty())
        area = m_View.transform.mapRect(painted).toAlignedRect().adjusted(-1, -1, 1, 1);
    return true;
}

void BoardRaster::IndexRun(const QRect& laid, size_t entries)
{
    m_Index.Push(laid.isNull() ? QRect() : laid.adjusted(-1, -1, 1, 1));
    for (size_t i = 1; i < entries; ++i)
        m_Index.Push(QRect(), true);
    m_dwEntries += entries;
}

// The next entry of the stack or, at the start of an unsmoothed stroke too
// heavy to paint on the spot, the whole stroke at once.
std::optional<QRect> BoardRaster::AppendNext(const ShapeStack& stack, CurveGenerate& curves)
{
    const auto run = HeavyRun(stack, m_dwEntries);
    if (!run)
        return AppendEntry(*stack[m_dwEntries], curves);
    QPainter painter(&m_Beneath);
    painter.setTransform(m_View.transform);
    const std::optional<QRect> laid = LayPicture(painter, run->request);
    if (!laid)
        return std::nullopt;
    IndexRun(*laid, run->entries);
    if (m_Deeper.valid)
        KeepAsTheTopGrows(*stack[m_dwEntries - 1]);
    return m_Index.AreaOf(m_dwEntries - run->entries, 1);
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

// While the board is being drawn, shapes added on top wait for the slice
// that reaches them: a burst of peers' shapes does not draw a slice each.
std::optional<QRect> BoardRaster::Follow(const ShapeStack& stack, CurveGenerate& curves,
    quint64 edit, const std::optional<WhiteboardModel::Erasure>& erasure)
{
    if (m_bValid && m_bDrawing && edit == m_dwEdit && stack.size() >= m_dwEntries)
        return QRect();
    return DrawOn(stack, curves, edit, erasure);
}

std::optional<QRect> BoardRaster::DrawOn(const ShapeStack& stack, CurveGenerate& curves,
    quint64 edit, const std::optional<WhiteboardModel::Erasure>& erasure)
{
    QElapsedTimer slice;
    slice.start();
    if (!m_bValid)
        return std::nullopt;
    if (edit != m_dwEdit)
        return Erase(stack, curves, edit, erasure);
    m_bWaiting = false;
    if (stack.size() < m_dwEntries)
        return TakeOffTop(stack, curves);
    return DrawSlice(stack, curves, slice);
}

// A peer's shape repaints only where it lies, so that the page picture
// beneath the board is not scaled and drawn again whole for every shape.
// While the board is still being drawn, the next slice draws it.
std::optional<QRect> BoardRaster::Append(const Shape& shape, CurveGenerate& curves)
{
    if (!m_bValid || m_bWaiting || m_bDrawing)
        return std::nullopt;
    return AppendEntry(shape, curves);
}

std::optional<QRect> BoardRaster::AppendEntry(const Shape& shape, CurveGenerate& curves)
{
    const std::optional<QRect> area = Draw(shape, curves);
    if (!area)
        return std::nullopt;
    m_Index.Push(*area);
    ++m_dwEntries;
    if (m_Deeper.valid)
        KeepAsTheTopGrows(shape);
    return area;
}

std::optional<QRect> BoardRaster::Draw(const Shape& shape, CurveGenerate& curves)
{
    QPainter painter(IsSmoothedStroke(shape, m_View.canvas) ? &m_Strokes : &m_Beneath);
    painter.setTransform(m_View.transform);
    QRect area;
    if (!PaintEntry(painter, shape, curves, area))
        return std::nullopt;
    return area;
}

// An undo: back to the nearest kept picture below what is left, and the
// entries above it drawn again; below every kept picture, the part where
// the entries taken off lay is drawn again. What is repainted is that part.
std::optional<QRect> BoardRaster::TakeOffTop(const ShapeStack& stack, CurveGenerate& curves)
{
    const QRect area = m_Index.AreaOf(stack.size(), SIZE_MAX);
    m_bDrawing = false;
    if (const Kept* kept = KeptBelow(stack)) {
        Restore(*kept);
        m_Index.TruncateTo(m_dwEntries);
        if (m_Nearer.entries > stack.size())
            m_Nearer.valid = false;
        while (m_dwEntries < stack.size() && !m_bWaiting)
            AppendNext(stack, curves);
        return area;
    }
    if (m_Index.Cuts(stack.size(), 0)) {
        m_bValid = false;
        return std::nullopt;
    }
    m_Index.TruncateTo(stack.size());
    m_dwEntries = stack.size();
    if (!Redraw(stack, curves, area)) {
        m_bValid = false;
        return std::nullopt;
    }
    KeepAtTop(stack);
    return area;
}

// An erase takes a run of entries out of the stack: where they lay is drawn
// again. Any other change since the images were drawn draws the board anew,
// and so does an erase that does not follow them.
std::optional<QRect> BoardRaster::Erase(const ShapeStack& stack, CurveGenerate& curves,
    quint64 edit, const std::optional<WhiteboardModel::Erasure>& erasure)
{
    const bool follows = erasure && erasure->before == m_dwEdit && erasure->after == edit
        && !m_bWaiting && !m_bDrawing && m_dwEntries == stack.size() + erasure->count
        && erasure->first <= stack.size() && !m_Index.Cuts(erasure->first, erasure->count);
    m_dwEdit = edit;
    if (!follows) {
        m_bValid = false;
        return std::nullopt;
    }
    const QRect area = m_Index.AreaOf(erasure->first, erasure->count);
    m_Index.Erase(erasure->first, erasure->count);
    m_dwEntries = stack.size();
    // Pictures kept below the erased entries still hold.
    for (Kept* kept : { &m_Nearer, &m_Deeper }) {
        if (kept->entries > erasure->first)
            kept->valid = false;
    }
    if (!Redraw(stack, curves, area)) {
        m_bValid = false;
        return std::nullopt;
    }
    if (!m_Deeper.valid)
        KeepAtTop(stack);
    return area;
}

bool BoardRaster::Repaint(
    const ShapeStack& stack, CurveGenerate& curves, const std::vector<size_t>& entries)
{
    if (!m_bValid || m_bWaiting || m_bDrawing || m_dwEntries != stack.size()) {
        m_bValid = false;
        return false;
    }
    QRect area;
    size_t lowest = SIZE_MAX;
    for (const size_t entry : entries) {
        area |= m_Index.AreaOf(entry, 1);
        lowest = std::min(lowest, entry);
    }
    for (Kept* kept : { &m_Nearer, &m_Deeper }) {
        if (kept->entries > lowest)
            kept->valid = false;
    }
    if (!Redraw(stack, curves, area)) {
        m_bValid = false;
        return false;
    }
    if (!m_Deeper.valid)
        KeepAtTop(stack);
    return true;
}

bool BoardRaster::Redraw(const ShapeStack& stack, CurveGenerate& curves, const QRect& area)
{
    m_dwRedrawnElements = 0;
    if (area.isEmpty())
        return true;
    QPainter beneath(&m_Beneath);
    QPainter strokes;
    if (!m_Strokes.isNull())
        strokes.begin(&m_Strokes);
    for (QPainter* painter : { &beneath, &strokes }) {
        if (!painter->isActive())
            continue;
        painter->setClipRect(area);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(area, Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setTransform(m_View.transform);
    }
    for (const size_t i : m_Index.EntriesWithin(area)) {
        if (const auto run = HeavyRun(stack, i)) {
            if (!LayPicture(beneath, run->request))
                return false;
            continue;
        }
        const Shape& entry = *stack[i];
        if (!RedrawEntry(
                IsSmoothedStroke(entry, m_View.canvas) ? strokes : beneath, entry, curves, area))
            return false;
    }
    return true;
}

// As PaintEntry, but only what can ink `area` and without measuring: a
// smoothed stroke by the part of its path that comes near the area.
bool BoardRaster::RedrawEntry(
    QPainter& painter, const Shape& shape, CurveGenerate& curves, const QRect& area)
{
    if (IsExcluded(shape))
        return true;
    if (const auto heavy = HeavyStroke(shape, curves))
        return LayPicture(painter, *heavy).has_value();
    if (!IsSmoothedStroke(shape, m_View.canvas)) {
        shape.Draw(&painter, m_View.canvas);
        return true;
    }
    const QPainterPath part
        = NearPart(StrokePath(shape, curves), m_View.transform, area, shape.PaintedLineWidth());
    m_dwRedrawnElements += size_t(part.elementCount());
    PaintStroke(painter, shape, part);
    return true;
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

// Once a part was drawn again the kept pictures are past: the next undo
// goes back to a picture of the board as it is now.
void BoardRaster::KeepAtTop(const ShapeStack& stack)
{
    m_Nearer.valid = false;
    m_dwBulkEnd = 0;
    if (m_bKeep)
        Keep(m_Deeper, stack.empty() ? nullptr : stack.back().get());
    else
        m_Deeper.valid = false;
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
}

std::optional<size_t> BoardRaster::KeptEntries() const
{
    return m_Deeper.valid ? std::optional<size_t>(m_Deeper.entries) : std::nullopt;
}
