#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QVector>

// Fits a chain of cubic Bezier curves to the pixel points of a free-hand
// stroke (Schneider's method for digitised curves, Graphics Gems 1990). A
// key point splits the chain: the piece between two key points is fitted on
// its own, so once the point after a key point has come, everything before
// that key point is settled and later fits only redo the tail. A stroke fed
// point by point is therefore fitted exactly as the same points fitted at
// once, at a cost that stays linear in the number of points.
//
// Points must differ from their neighbours: equal ones have no direction to
// fit (CurveGenerate drops them before they get here).
class BezierFitter
{
public:
    // One joint of the chain: where it lies, and the offsets of the control
    // points before and after it.
    struct Segment
    {
        QPointF anchor;
        QPointF incoming;
        QPointF outgoing;
    };

    BezierFitter() = default;
    // A whole stroke at once, with a key point where `keys` says so (flags
    // beyond its end count as false). A point equal to the one before it is
    // left out: it has no direction to fit.
    explicit BezierFitter(const QVector<QPointF>& points, const QVector<bool>& keys = {});

    // Room for that many points, for a stroke whose length is known.
    void reserve(int points);
    void append_point(bool key, double x, double y);
    int point_count() const { return m_vPoints.size(); }
    QPointF last_point() const { return m_vPoints.last(); }

    // Brings the segment list up to the points added so far. The error limit
    // is a squared distance in pixels.
    void fit(double error);
    const QVector<Segment>& segments() const { return m_vSegments; }
    // The chain as a path: a move to the first anchor, then one cubic per
    // later segment. A single point gives a path of length zero.
    QPainterPath path() const { return m_Path; }

private:
    void fit_cubic(int first, int last, QPointF tan1, QPointF tan2);
    QVector<double> chord_length_parameterize(int first, int last) const;
    void generate_bezier(
        int first, int last, const QVector<double>& u, QPointF tan1, QPointF tan2, QPointF* curve);
    double find_max_error(
        int first, int last, const QPointF* curve, const QVector<double>& u, int* split) const;
    void reparameterize(int first, int last, QVector<double>& u, const QPointF* curve) const;
    void add_curve(const QPointF* curve);
    void UpdatePath(int firstChanged);
    void RebuildPath();
    bool WriteCurve(int segment);
    QPointF SplitTangent(int index) const;

    QVector<QPointF> m_vPoints;
    QVector<int> m_vKeys; // indices of the key points, ascending
    QVector<Segment> m_vSegments;
    double m_dError = 10.0;
    // What is final: the segments up to the last key point whose next point
    // has come, the point they end at, and the tangent the next piece
    // starts with.
    int m_dwSettledSegments = 0;
    int m_dwSettledPoint = 0;
    int m_dwSettledKeys = 0;
    QPointF m_SettledTangent;
    // The chain as a path, kept from fit to fit: a stroke being drawn only
    // rewrites the curves of its tail in it, instead of building (and
    // copying) the whole path for every point.
    QPainterPath m_Path;
    int m_dwPathCurves = 0;
};
