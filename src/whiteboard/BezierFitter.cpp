#include "whiteboard/BezierFitter.h"

#include <algorithm>
#include <cmath>

namespace {

double Dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

double Length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// The unit vector along v; (0, 0) for a vector without length.
QPointF Normalised(QPointF v)
{
    const double length = Length(v);
    return length > 0 ? v / length : QPointF();
}

bool Finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// De Casteljau evaluation of a Bezier curve of `degree` at t.
QPointF Evaluate(const QPointF* control, int degree, double t)
{
    QPointF points[4];
    for (int i = 0; i <= degree; ++i)
        points[i] = control[i];
    for (int level = 1; level <= degree; ++level) {
        for (int i = 0; i <= degree - level; ++i)
            points[i] = points[i] * (1.0 - t) + points[i + 1] * t;
    }
    return points[0];
}

// One Newton step towards the parameter of the curve point nearest `point`.
double FindRoot(const QPointF* curve, QPointF point, double t)
{
    QPointF d1[3];
    QPointF d2[2];
    for (int k = 0; k < 3; ++k)
        d1[k] = (curve[k + 1] - curve[k]) * 3.0;
    for (int k = 0; k < 2; ++k)
        d2[k] = (d1[k + 1] - d1[k]) * 2.0;
    const QPointF q = Evaluate(curve, 3, t);
    const QPointF q1 = Evaluate(d1, 2, t);
    const QPointF q2 = Evaluate(d2, 1, t);
    const QPointF diff = q - point;
    const double denominator = Dot(q1, q1) + Dot(diff, q2);
    return std::abs(denominator) < 0.001 ? t : t - Dot(diff, q1) / denominator;
}

constexpr double kEpsilon = 1e-19;

} // namespace

BezierFitter::BezierFitter(const QVector<QPointF>& points, const QVector<bool>& keys)
{
    reserve(points.size());
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0 && points[i] == points[i - 1])
            continue;
        append_point(i < keys.size() && keys[i], points[i].x(), points[i].y());
    }
}

void BezierFitter::reserve(int points)
{
    m_vPoints.reserve(points);
}

void BezierFitter::append_point(bool key, double x, double y)
{
    if (key)
        m_vKeys.append(m_vPoints.size());
    m_vPoints.append(QPointF(x, y));
}

void BezierFitter::fit(double error)
{
    m_dError = error;
    m_vSegments.resize(m_dwSettledSegments);
    const int n = m_vPoints.size();
    if (n == 0)
        return;
    if (m_vSegments.isEmpty())
        m_vSegments.append({ m_vPoints[0], QPointF(), QPointF() });
    if (n == 1) {
        UpdatePath(1);
        return;
    }
    // The curve that ends at the last settled joint leaves it by a handle
    // the tail's fit sets: it may change, the curves before it do not.
    const int firstChanged = std::max(1, m_dwSettledSegments);
    QPointF tan1
        = m_dwSettledSegments > 0 ? m_SettledTangent : Normalised(m_vPoints[1] - m_vPoints[0]);
    int first = m_dwSettledPoint;
    // A key point needs the point after it for its tangent; the first and
    // the last point never split.
    for (; m_dwSettledKeys < m_vKeys.size(); ++m_dwSettledKeys) {
        const int key = m_vKeys[m_dwSettledKeys];
        if (key < 1)
            continue; // the first point: it has no point before it
        if (key > n - 2)
            break;
        const QPointF tan2 = SplitTangent(key);
        fit_cubic(first, key, tan1, tan2);
        tan1 = -tan2;
        first = key;
        m_dwSettledPoint = key;
        m_dwSettledSegments = m_vSegments.size();
        m_SettledTangent = tan1;
    }
    fit_cubic(first, n - 1, tan1, Normalised(m_vPoints[n - 2] - m_vPoints[n - 1]));
    UpdatePath(firstChanged);
}

// Rewrites the curves from the one that ends at joint firstChanged on. The
// path must stay exactly what building it anew gives: when the chain got
// shorter, or a curve has no length (QPainterPath leaves those out, so the
// curves no longer sit at fixed elements), it is built anew.
void BezierFitter::UpdatePath(int firstChanged)
{
    const int curves = m_vSegments.size() - 1;
    if (m_Path.elementCount() != 1 + 3 * m_dwPathCurves || curves < m_dwPathCurves
        || firstChanged > m_dwPathCurves + 1) {
        RebuildPath();
        return;
    }
    for (int i = firstChanged; i <= curves; ++i) {
        if (!WriteCurve(i)) {
            RebuildPath();
            return;
        }
    }
    m_dwPathCurves = curves;
}

void BezierFitter::RebuildPath()
{
    m_Path = QPainterPath();
    m_dwPathCurves = 0;
    if (m_vSegments.isEmpty())
        return;
    m_Path.moveTo(m_vSegments.first().anchor);
    m_Path.reserve(1 + 3 * (m_vSegments.size() - 1));
    for (int i = 1; i < m_vSegments.size(); ++i)
        WriteCurve(i);
}

// The curve that ends at joint `segment`, over the one the path has there
// or after its last; false for a curve without length, which is left out.
bool BezierFitter::WriteCurve(int segment)
{
    const Segment& a = m_vSegments[segment - 1];
    const Segment& b = m_vSegments[segment];
    const QPointF c1 = a.anchor + a.outgoing;
    const QPointF c2 = b.anchor + b.incoming;
    if (a.anchor == c1 && c1 == c2 && c2 == b.anchor)
        return false;
    if (segment > m_dwPathCurves) {
        m_Path.cubicTo(c1, c2, b.anchor);
        m_dwPathCurves = segment;
        return true;
    }
    const int element = 1 + 3 * (segment - 1);
    m_Path.setElementPositionAt(element, c1.x(), c1.y());
    m_Path.setElementPositionAt(element + 1, c2.x(), c2.y());
    m_Path.setElementPositionAt(element + 2, b.anchor.x(), b.anchor.y());
    return true;
}

// The direction through a point where the chain is split: from the point
// after it towards the one before; where those two coincide, towards the one
// before.
QPointF BezierFitter::SplitTangent(int index) const
{
    const QPointF through = Normalised(m_vPoints[index - 1] - m_vPoints[index + 1]);
    return through.isNull() ? Normalised(m_vPoints[index - 1] - m_vPoints[index]) : through;
}

void BezierFitter::fit_cubic(int first, int last, QPointF tan1, QPointF tan2)
{
    if (last - first == 1) {
        const QPointF p0 = m_vPoints[first];
        const QPointF p3 = m_vPoints[last];
        const double third = Length(p3 - p0) / 3.0;
        const QPointF curve[4] = { p0, p0 + tan1 * third, p3 + tan2 * third, p3 };
        add_curve(curve);
        return;
    }
    QVector<double> u = chord_length_parameterize(first, last);
    double iterationLimit = m_dError > 1.0 ? m_dError * m_dError : m_dError;
    QPointF curve[4];
    int split = first + (last - first + 1) / 2;
    for (int pass = 0; pass < 5; ++pass) {
        generate_bezier(first, last, u, tan1, tan2, curve);
        const double largest = find_max_error(first, last, curve, u, &split);
        if (largest < m_dError) {
            add_curve(curve);
            return;
        }
        if (largest >= iterationLimit)
            break;
        reparameterize(first, last, u, curve);
        iterationLimit = largest;
    }
    const QPointF centre = SplitTangent(split);
    fit_cubic(first, split, tan1, centre);
    fit_cubic(split, last, -centre, tan2);
}

QVector<double> BezierFitter::chord_length_parameterize(int first, int last) const
{
    QVector<double> u(last - first + 1, 0.0);
    for (int i = 1; i <= last - first; ++i)
        u[i] = u[i - 1] + Length(m_vPoints[first + i] - m_vPoints[first + i - 1]);
    const double total = u[last - first];
    for (int i = 1; i <= last - first; ++i)
        u[i] = total > 0 ? u[i] / total : double(i) / (last - first);
    return u;
}

void BezierFitter::generate_bezier(
    int first, int last, const QVector<double>& u, QPointF tan1, QPointF tan2, QPointF* curve)
{
    const QPointF p0 = m_vPoints[first];
    const QPointF p3 = m_vPoints[last];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (int i = 0; i <= last - first; ++i) {
        const double t = u[i];
        const double s = 1.0 - t;
        const double b = 3.0 * t * s;
        const double b0 = s * s * s;
        const double b1 = b * s;
        const double b2 = b * t;
        const double b3 = t * t * t;
        const QPointF a1 = tan1 * b1;
        const QPointF a2 = tan2 * b2;
        c00 += Dot(a1, a1);
        c01 += Dot(a1, a2);
        c11 += Dot(a2, a2);
        const QPointF d = m_vPoints[first + i] - p0 * (b0 + b1) - p3 * (b2 + b3);
        x0 += Dot(a1, d);
        x1 += Dot(a2, d);
    }
    double alpha1 = 0;
    double alpha2 = 0;
    const double det = c00 * c11 - c01 * c01;
    if (std::abs(det) > kEpsilon) {
        alpha1 = (x0 * c11 - x1 * c01) / det;
        alpha2 = (c00 * x1 - c01 * x0) / det;
    } else if (std::abs(c00 + c01) > kEpsilon) {
        alpha1 = alpha2 = x0 / (c00 + c01);
    } else if (std::abs(c01 + c11) > kEpsilon) {
        alpha1 = alpha2 = x1 / (c01 + c11);
    }
    const double chord = Length(p3 - p0);
    const double eps = kEpsilon * chord;
    curve[0] = p0;
    curve[3] = p3;
    // A negative (or unusable) length of a control arm: a straight segment.
    if (!(alpha1 >= eps) || !(alpha2 >= eps)) {
        curve[1] = p0;
        curve[2] = p3;
        return;
    }
    QPointF h1 = tan1 * alpha1;
    QPointF h2 = tan2 * alpha2;
    if (Dot(h1, p3 - p0) - Dot(h2, p3 - p0) > chord * chord) {
        h1 = tan1 * (chord / 3.0);
        h2 = tan2 * (chord / 3.0);
    }
    curve[1] = p0 + h1;
    curve[2] = p3 + h2;
    if (!Finite(curve[1]) || !Finite(curve[2])) {
        curve[1] = p0;
        curve[2] = p3;
    }
}

double BezierFitter::find_max_error(
    int first, int last, const QPointF* curve, const QVector<double>& u, int* split) const
{
    double largest = 0;
    for (int i = first + 1; i < last; ++i) {
        const QPointF q = Evaluate(curve, 3, u[i - first]);
        const QPointF v = q - m_vPoints[i];
        const double distance = Dot(v, v);
        if (distance >= largest) {
            largest = distance;
            *split = i;
        }
    }
    return largest;
}

void BezierFitter::reparameterize(
    int first, int last, QVector<double>& u, const QPointF* curve) const
{
    for (int i = first; i <= last; ++i)
        u[i - first] = FindRoot(curve, m_vPoints[i], u[i - first]);
}

void BezierFitter::add_curve(const QPointF* curve)
{
    m_vSegments.last().outgoing = curve[1] - curve[0];
    m_vSegments.append({ curve[3], curve[2] - curve[3], QPointF() });
}
