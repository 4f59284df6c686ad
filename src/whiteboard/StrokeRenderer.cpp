#include "whiteboard/StrokeRenderer.h"

#include "whiteboard/Shape.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Curves painted as one path. A long self-crossing path costs the painter
// far more than the same curves in short pieces; the pieces' round ends
// cover what the round joins would.
constexpr int kPieceCurves = 16;
// Strokes still being painted for views that are no longer asked for are
// dropped beyond this many.
constexpr int kMaxPending = 16;

// Paints the curves from the path's element `first` on, up to a piece's
// worth; returns the element after them.
int PaintPiece(QPainter& painter, const QPainterPath& path, int first)
{
    const QPainterPath::Element start = path.elementAt(first - 1);
    QPainterPath piece(QPointF(start.x, start.y));
    int i = first;
    for (int curves = 0; i < path.elementCount() && curves < kPieceCurves; ++curves) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isCurveTo() && i + 2 < path.elementCount()) {
            piece.cubicTo(element, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 3;
        } else if (element.isMoveTo()) {
            piece.moveTo(element);
            ++i;
        } else {
            piece.lineTo(element);
            ++i;
        }
    }
    painter.drawPath(piece);
    return i;
}

QPainterPath StrokePath(const StrokeRenderer::Request& request)
{
    if (request.fitted)
        return CurveGenerate::FitStroke(request.stroke, request.canvas);
    QPainterPath path;
    const QVector<QPoint>& points = request.stroke.points;
    for (int i = 0; i + 1 < points.size(); i += 2) {
        path.moveTo(Shape::MapToBoard(points.at(i), request.canvas));
        path.lineTo(Shape::MapToBoard(points.at(i + 1), request.canvas));
    }
    return path;
}

// How much one board unit of height is in device pixels.
qreal RowsPerUnit(const StrokeRenderer::Request& request)
{
    const qreal board = request.canvas.isEmpty() ? 1.0 : request.canvas.height() / 600.0;
    const QTransform& t = request.transform;
    return board * std::hypot(t.m12(), t.m22()) * request.pixelRatio;
}

} // namespace

bool StrokeRenderer::Request::operator==(const Request& other) const
{
    return fitted == other.fitted && stroke.newestFirst == other.stroke.newestFirst
        && canvas == other.canvas && pen == other.pen && transform == other.transform
        && layerSize == other.layerSize && pixelRatio == other.pixelRatio
        && stroke.points == other.stroke.points;
}

StrokeRenderer::StrokeRenderer(QObject* parent)
    : QObject(parent)
{
    // One stroke at a time, in the order asked: a board lays them on in its
    // order anyway.
    m_Pool.setMaxThreadCount(1);
}

StrokeRenderer::~StrokeRenderer()
{
    for (Entry& entry : m_Entries)
        entry.cancelled->store(true);
    m_Pool.clear();
    m_Pool.waitForDone();
}

bool StrokeRenderer::IsHeavy(const Request& request)
{
    const QVector<QPoint>& points = request.stroke.points;
    if (points.size() > CurveGenerate::kLightPoints)
        return true;
    qint64 units = 0;
    for (int i = 1; i < points.size(); ++i)
        units += std::abs(points.at(i).y() - points.at(i - 1).y());
    // Every segment costs a row at least.
    return qreal(units) * RowsPerUnit(request) + points.size() > qreal(kLightRows);
}

const StrokeRenderer::Picture* StrokeRenderer::Find(const Request& request)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if (it->request == request) {
            m_Entries.splice(m_Entries.begin(), m_Entries, it);
            return m_Entries.front().ready ? &m_Entries.front().picture : nullptr;
        }
    }
    m_Entries.push_front(Entry { request, std::make_shared<std::atomic_bool>(false), {}, false });
    Start(m_Entries.front());
    Trim();
    return nullptr;
}

void StrokeRenderer::Start(Entry& entry)
{
    const std::shared_ptr<std::atomic_bool> cancelled = entry.cancelled;
    const Request request = entry.request;
    m_Pool.start([this, cancelled, request] {
        const Picture picture = Paint(request, *cancelled);
        if (cancelled->load())
            return;
        // The pool is emptied before this object goes, so it is still there.
        QMetaObject::invokeMethod(
            this, [this, cancelled, picture] { Deliver(cancelled, picture); },
            Qt::QueuedConnection);
    });
}

void StrokeRenderer::Deliver(const std::shared_ptr<std::atomic_bool>& job, const Picture& picture)
{
    for (Entry& entry : m_Entries) {
        if (entry.cancelled != job)
            continue;
        entry.picture = picture;
        entry.ready = true;
        ++m_dwPainted;
        Trim();
        emit Rendered();
        return;
    }
}

void StrokeRenderer::Trim()
{
    qint64 bytes = 0;
    int pending = 0;
    for (auto it = m_Entries.begin(); it != m_Entries.end();) {
        bytes += it->ready ? it->picture.image.sizeInBytes() : 0;
        pending += it->ready ? 0 : 1;
        const bool over = it->ready ? bytes > kKeptBytes : pending > kMaxPending;
        if (over && it != m_Entries.begin()) {
            it->cancelled->store(true);
            it = m_Entries.erase(it);
        } else {
            ++it;
        }
    }
}

StrokeRenderer::Picture StrokeRenderer::Paint(
    const Request& request, const std::atomic_bool& cancelled)
{
    const QPainterPath path = StrokePath(request);
    if (path.elementCount() < 2 || cancelled.load())
        return {};
    const qreal reach = request.pen.widthF();
    const QRectF logical
        = request.transform.mapRect(path.controlPointRect().adjusted(-reach, -reach, reach, reach));
    const qreal ratio = request.pixelRatio;
    const QRect device = QRectF(logical.topLeft() * ratio, logical.size() * ratio)
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1)
        & QRect(QPoint(), request.layerSize);
    if (device.isEmpty())
        return {};
    Picture picture { QImage(device.size(), QImage::Format_ARGB32_Premultiplied),
        device.topLeft() };
    picture.image.setDevicePixelRatio(ratio);
    picture.image.fill(Qt::transparent);
    QPainter painter(&picture.image);
    painter.setTransform(request.transform
        * QTransform::fromTranslate(-device.left() / ratio, -device.top() / ratio));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(request.pen);
    painter.setBrush(Qt::NoBrush);
    for (int next = 1; next < path.elementCount() && !cancelled.load();)
        next = PaintPiece(painter, path, next);
    return picture;
}
