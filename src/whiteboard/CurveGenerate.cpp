#include "whiteboard/CurveGenerate.h"

#include "whiteboard/Shape.h"

#include <QDebug>
#include <QVariant>
#include <QWidget>

namespace {

// The error a fitted curve may leave, as a squared distance in pixels.
constexpr double kFitError = 10.0;
// Every seventh point of a stroke splits its chain of curves.
constexpr int kKeyPointEvery = 7;
// The property by which a bound widget names its store.
const char kStoreProperty[] = "nvclassCurveGenerate";

// A copy that shares nothing with `path`. A path that has been painted keeps
// the painter's conversion of itself, several kilobytes a stroke: the cache
// hands out and keeps copies no painter has seen.
QPainterPath Unshared(const QPainterPath& path)
{
    if (path.elementCount() < 2)
        return path; // never painted: nothing to see
    QPainterPath copy;
    copy.addPath(path);
    return copy;
}

} // namespace

CurveGenerate::~CurveGenerate()
{
    Unbind();
}

void CurveGenerate::set_canvas_size(const QSize& size)
{
    if (size == m_Canvas)
        return;
    m_Canvas = size;
    m_PathCache.clear();
    RestartLiveFit();
}

void CurveGenerate::set_widget(QWidget* widget)
{
    Unbind();
    m_pWidget = widget;
    if (!widget)
        return;
    widget->setProperty(kStoreProperty, QVariant::fromValue(static_cast<void*>(this)));
    set_canvas_size(widget->size());
}

QWidget* CurveGenerate::get_widget() const
{
    return m_pWidget.data();
}

CurveGenerate* CurveGenerate::get_instance(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    return static_cast<CurveGenerate*>(widget->property(kStoreProperty).value<void*>());
}

// Another store may have bound the widget since: its name stays.
void CurveGenerate::Unbind()
{
    if (m_pWidget && get_instance(m_pWidget) == this)
        m_pWidget->setProperty(kStoreProperty, QVariant());
    m_pWidget = nullptr;
}

// A point in the canvas's pixels joins the fitting unless it repeats the
// one before: a repeated point has no direction, and several board units
// fall on one pixel of a small board.
void CurveGenerate::Feed(BezierFitter& fitter, QPoint point, const QSize& canvas)
{
    const QPointF pixel = Shape::MapToBoard(point, canvas);
    const int index = fitter.point_count();
    if (index > 0 && fitter.last_point() == pixel)
        return;
    fitter.append_point(index > 0 && index % kKeyPointEvery == 0, pixel.x(), pixel.y());
}

void CurveGenerate::RestartLiveFit()
{
    m_LiveFitter = BezierFitter();
    for (const QPoint& point : qAsConst(m_vCurrentPoints))
        Feed(m_LiveFitter, point, m_Canvas);
}

void CurveGenerate::clear_current_path()
{
    m_vCurrentPoints.clear();
    m_LiveFitter = BezierFitter();
}

void CurveGenerate::set_current_shape_id(const QString& id)
{
    qDebug() << "into CurveGenerate::set_current_shape_id,id:" << id;
    m_strCurrentShapeId = id;
}

void CurveGenerate::add_point(QPoint point, const QString&)
{
    m_vCurrentPoints.append(point);
    Feed(m_LiveFitter, point, m_Canvas);
}

void CurveGenerate::end_path()
{
    if (m_strCurrentShapeId.isEmpty() || m_vCurrentPoints.isEmpty()) {
        qDebug() << "into urveGenerate::end_path,para error," << m_strCurrentShapeId
                 << m_vCurrentPoints.size();
        return;
    }
    m_Strokes.insert(m_strCurrentShapeId, Stroke { m_vCurrentPoints, false });
    // The path painted while the stroke was drawn is the finished stroke's.
    m_PathCache.insert(m_strCurrentShapeId, Unshared(generate_current_bezier()));
    clear_current_path();
    set_current_shape_id(QString());
}

QPainterPath CurveGenerate::generate_current_bezier()
{
    m_LiveFitter.fit(kFitError);
    return m_LiveFitter.path();
}

void CurveGenerate::store_stroke(const QString& shapeId, const QVector<QPoint>& points)
{
    if (points.isEmpty())
        return;
    m_Strokes.insert(shapeId, Stroke { points, true });
    m_PathCache.remove(shapeId);
}

QVector<QPoint> CurveGenerate::points(const QString& shapeId) const
{
    return m_Strokes.value(shapeId).points;
}

const QVector<QPoint>* CurveGenerate::get_vector_points_by_id(const QString& shapeId) const
{
    const auto it = m_Strokes.constFind(shapeId);
    return it == m_Strokes.constEnd() ? nullptr : &it->points;
}

// In the canvas's pixels, whoever set them last: the board that paints sets
// its size first, and a second view of the same boards (another size) gets
// its own pixels, not the bound page's.
QPainterPath CurveGenerate::generate_bezier_by_id(const QString& shapeId)
{
    auto cached = m_PathCache.constFind(shapeId);
    if (cached == m_PathCache.constEnd()) {
        const auto stroke = m_Strokes.constFind(shapeId);
        if (stroke == m_Strokes.constEnd()) {
            qDebug() << "into CurveGenerate::generate_bezier_by_id, can not find it points.";
            return QPainterPath();
        }
        cached = m_PathCache.insert(shapeId, FitStroke(*stroke, m_Canvas));
    }
    return Unshared(*cached);
}

// The bound widget's size becomes the canvas's, so that the paths fitted
// here serve the look-ups that follow.
void CurveGenerate::generate_all_bezier()
{
    if (m_pWidget)
        set_canvas_size(m_pWidget->size());
    m_PathCache.clear();
    // A path of more than its start point has length: no point repeats the
    // one before it.
    for (auto it = m_Strokes.constBegin(); it != m_Strokes.constEnd(); ++it) {
        if (it->points.size() > kLightPoints)
            continue;
        const QPainterPath path = FitStroke(*it, m_Canvas);
        if (path.elementCount() > 1)
            m_PathCache.insert(it.key(), path);
    }
}

const CurveGenerate::Stroke* CurveGenerate::stroke(const QString& shapeId) const
{
    const auto it = m_Strokes.constFind(shapeId);
    return it == m_Strokes.constEnd() ? nullptr : &*it;
}

QPainterPath CurveGenerate::FitStroke(const Stroke& stroke, const QSize& canvas)
{
    BezierFitter fitter;
    const QVector<QPoint>& points = stroke.points;
    fitter.reserve(points.size());
    if (stroke.newestFirst) {
        for (auto it = points.crbegin(); it != points.crend(); ++it)
            Feed(fitter, *it, canvas);
    } else {
        for (const QPoint& point : points)
            Feed(fitter, point, canvas);
    }
    fitter.fit(kFitError);
    return fitter.path();
}

void CurveGenerate::remove(const QString& shapeId)
{
    m_Strokes.remove(shapeId);
    m_PathCache.remove(shapeId);
}

void CurveGenerate::clear_all()
{
    m_Strokes.clear();
    m_PathCache.clear();
    clear_current_path();
    m_strCurrentShapeId.clear();
}
