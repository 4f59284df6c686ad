#include "LogCapture.h"
#include "TestEnv.h"

#include "whiteboard/BezierFitter.h"
#include "whiteboard/CurveGenerate.h"
#include "whiteboard/Shape.h"

#include <cmath>

namespace {

BezierFitter Fitted(const QVector<QPointF>& points, const QVector<int>& keys = {})
{
    BezierFitter fitter;
    for (int i = 0; i < points.size(); ++i)
        fitter.append_point(keys.contains(i), points[i].x(), points[i].y());
    fitter.fit(10.0);
    return fitter;
}

bool Finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Every segment finite, and every one in the path: a path refuses a curve
// with a control point that is not finite, and that curve is then missing.
bool Complete(const BezierFitter& fitter)
{
    for (const BezierFitter::Segment& segment : fitter.segments()) {
        if (!Finite(segment.anchor) || !Finite(segment.incoming) || !Finite(segment.outgoing))
            return false;
    }
    return fitter.path().elementCount() == 1 + 3 * (fitter.segments().size() - 1);
}

// A wandering stroke of n board points, with runs of repeated points as a
// slow hand on a small board gives them.
QVector<QPoint> Wandering(int n)
{
    QVector<QPoint> points;
    for (int i = 0; i < n; ++i)
        points << QPoint(
            100 + int(80 * std::sin(i / 9.0)) + i / 3, 300 + int(60 * std::cos(i / 7.0)));
    return points;
}

QPainterPath LocalStroke(CurveGenerate& curves, const QString& id, const QVector<QPoint>& points)
{
    curves.clear_current_path();
    curves.set_current_shape_id(id);
    for (const QPoint& point : points)
        curves.add_point(point, id);
    const QPainterPath live = curves.generate_current_bezier();
    curves.end_path();
    return live;
}

} // namespace

// The curve fitting of free-hand strokes: the figures a stroke of one, two
// and three points gives, finite curves whatever the points, and the same
// curve for a stroke however (and by whom) it was fitted.
class TestBezierFitter : public QObject
{
    Q_OBJECT

private slots:
    void onePointIsAPathWithoutLength()
    {
        const BezierFitter fitter = Fitted({ { 5, 7 } });
        QCOMPARE(fitter.segments().size(), 1);
        QCOMPARE(fitter.path().elementCount(), 1);
        QCOMPARE(fitter.path().length(), 0.0);
    }

    void twoPointsAreAStraightCurveWithControlsAtThirds()
    {
        const BezierFitter fitter = Fitted({ { 0, 0 }, { 30, 60 } });
        const QPainterPath path = fitter.path();
        QCOMPARE(path.elementCount(), 4); // move, then one cubic
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(10, 20));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(20, 40));
        QCOMPARE(QPointF(path.elementAt(3)), QPointF(30, 60));
    }

    void threePoints_data()
    {
        QTest::addColumn<QPointF>("middle");
        QTest::addColumn<int>("curves");
        QTest::newRow("middle near the chord: one curve") << QPointF(50, 1) << 1;
        QTest::newRow("sharp corner: split at the middle") << QPointF(50, 90) << 2;
    }

    void threePoints()
    {
        QFETCH(QPointF, middle);
        QFETCH(int, curves);
        const BezierFitter fitter = Fitted({ { 0, 0 }, middle, { 100, 0 } });
        QCOMPARE(fitter.segments().size(), curves + 1);
        QCOMPARE(fitter.segments().last().anchor, QPointF(100, 0));
    }

    void keyPointsSplitButNotAtTheEnds()
    {
        const QVector<QPointF> points { { 0, 0 }, { 10, 2 }, { 20, 3 }, { 30, 2 }, { 40, 0 } };
        QCOMPARE(Fitted(points, { 2 }).segments().size(), 3);
        QCOMPARE(Fitted(points, { 2 }).segments()[1].anchor, QPointF(20, 3));
        // A key at either end changes nothing.
        QCOMPARE(Fitted(points, { 0, 4 }).path(), Fitted(points).path());
    }

    // A stroke handed over whole fits as the same points appended one by
    // one; flags past the list's end count as none, and a repeated point is
    // left out.
    void aWholeStrokeFitsAsItsPointsOneByOne()
    {
        const QVector<QPointF> points { { 0, 0 }, { 10, 2 }, { 20, 3 }, { 30, 2 }, { 40, 0 } };
        BezierFitter whole(points, { false, false, true });
        whole.fit(10.0);
        QCOMPARE(whole.path(), Fitted(points, { 2 }).path());
        BezierFitter unflagged(points);
        unflagged.fit(10.0);
        QCOMPARE(unflagged.path(), Fitted(points).path());
        BezierFitter repeated({ { 0, 0 }, { 10, 2 }, { 10, 2 }, { 20, 3 }, { 30, 2 }, { 40, 0 } });
        repeated.fit(10.0);
        QCOMPARE(repeated.point_count(), 5);
        QCOMPARE(repeated.path(), unflagged.path());
    }

    // Points that come back where they were (a tangent without length).
    void pointsBackAndForthStayFinite()
    {
        const QVector<QPointF> points { { 0, 0 }, { 10, 0 }, { 0, 0 }, { 10, 0 }, { 20, 5 },
            { 10, 0 }, { 20, 5 }, { 30, 5 } };
        const BezierFitter fitter = Fitted(points, { 2, 5 });
        QVERIFY(Complete(fitter));
        QCOMPARE(fitter.segments().last().anchor, QPointF(30, 5));
    }

    // Fitted point by point, the chain is at every point the same points
    // fitted at once (the path a stroke being drawn shows, rewritten in
    // place, included).
    void fittingAsItGrowsEqualsFittingAtOnce()
    {
        const QVector<QPoint> board = Wandering(200);
        BezierFitter growing;
        QVector<QPointF> points;
        QVector<int> keys;
        for (int i = 0; i < board.size(); ++i) {
            const bool key = i > 0 && i % 7 == 0;
            growing.append_point(key, board[i].x(), board[i].y());
            growing.fit(10.0);
            points << board[i];
            if (key)
                keys << i;
            QCOMPARE(growing.path(), Fitted(points, keys).path());
        }
    }

    // Repeated board points (a slow hand on a small board puts many on one
    // pixel) never leave a stroke without part of its curve.
    void repeatedPointsKeepTheWholeStroke()
    {
        nvclass::test::LogCapture log;
        CurveGenerate curves;
        curves.set_canvas_size(QSize(80, 60)); // ten board units to a pixel
        QVector<QPoint> points;
        for (int i = 0; i < 60; ++i)
            points << QPoint(100 + i / 2, 300); // right, then down
        for (int i = 0; i < 60; ++i)
            points << QPoint(130, 300 + i / 2);
        LocalStroke(curves, QStringLiteral("s"), points);
        const QPainterPath path = curves.generate_bezier_by_id(QStringLiteral("s"));
        QVERIFY(!log.contains(QStringLiteral("invalid coordinates")));
        QCOMPARE(path.currentPosition(), QPointF(Shape::MapToBoard(points.last(), QSize(80, 60))));
        QCOMPARE(
            QPointF(path.elementAt(0)), QPointF(Shape::MapToBoard(points.first(), QSize(80, 60))));
    }

    // The curve painted while drawing, the one painted once the stroke is
    // stored, the one fitted again after a resize and the one a peer fits
    // from the message (newest point first) are one curve; strokes drawn
    // before do not change it.
    void everyFittingOfAStrokeIsTheSameCurve()
    {
        const QVector<QPoint> points = Wandering(150);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(1000, 750));
        LocalStroke(curves, QStringLiteral("before"), Wandering(31));
        const QPainterPath live = LocalStroke(curves, QStringLiteral("mine"), points);
        QCOMPARE(curves.generate_bezier_by_id(QStringLiteral("mine")), live);
        curves.set_canvas_size(QSize(500, 375));
        curves.set_canvas_size(QSize(1000, 750));
        QCOMPARE(curves.generate_bezier_by_id(QStringLiteral("mine")), live);

        CurveGenerate peer;
        peer.set_canvas_size(QSize(1000, 750));
        peer.store_stroke(
            QStringLiteral("mine"), QVector<QPoint>(points.crbegin(), points.crend()));
        QCOMPARE(peer.generate_bezier_by_id(QStringLiteral("mine")), live);
    }
};

NVCLASS_TEST_MAIN_CORE(TestBezierFitter)
#include "tst_bezierfitter.moc"
