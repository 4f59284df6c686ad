#include "TestEnv.h"

#include "whiteboard/BoardRaster.h"
#include "whiteboard/Pen.h"
#include "whiteboard/Rectangel.h"

namespace {

BoardRaster::View ViewOf(QSize size, bool smoothing)
{
    BoardRaster::View view;
    view.size = size;
    view.canvas = BoardCanvas { QSize(800, 600), 1.0, smoothing };
    return view;
}

std::unique_ptr<Shape> Rectangle(QPoint start, QPoint end)
{
    auto shape = std::make_unique<Rectangel>();
    shape->SetShapeId(QStringLiteral("r"));
    shape->SetStyle(Qt::red, Qt::transparent, 3);
    shape->SetPoints(start, end, false);
    return shape;
}

// A smoothed stroke as the boards keep it: a styled marker whose points the
// curves hold.
std::unique_ptr<Shape> Stroke(CurveGenerate& curves, const QString& id)
{
    QVector<QPoint> points;
    for (int i = 0; i < 40; ++i)
        points << QPoint(600 - 10 * i, 300 + int(60 * std::sin(i / 5.0)));
    curves.store_stroke(id, points);
    auto marker = std::make_unique<Pen>();
    marker->SetShapeId(id);
    marker->SetStyle(Qt::blue, Qt::transparent, 4);
    return marker;
}

bool Painted(const QImage& image, QPoint at)
{
    return qAlpha(image.pixel(at)) > 0;
}

} // namespace

class TestBoardRaster : public QObject
{
    Q_OBJECT

private slots:
    // A board drawn anew at the same size draws into the pictures it has,
    // and nothing of what it held before stays in them.
    void rebuildReusesItsPictures_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::newRow("smoothing off") << false;
        QTest::newRow("smoothing on") << true;
    }
    void rebuildReusesItsPictures()
    {
        QFETCH(bool, smoothing);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        ShapeStack stack;
        stack.push_back(Rectangle(QPoint(10, 10), QPoint(100, 100)));
        stack.push_back(Stroke(curves, QStringLiteral("s")));
        BoardRaster raster;
        const BoardRaster::View view = ViewOf(QSize(800, 600), smoothing);
        raster.Rebuild(stack, view, curves, 0);
        QVERIFY(Painted(raster.Beneath(), QPoint(10, 50)));
        // Without smoothing a stroke is drawn from segments; the marker is
        // not.
        QCOMPARE(
            Painted(smoothing ? raster.Strokes() : raster.Beneath(), QPoint(600, 300)), smoothing);
        const uchar* beneath = raster.Beneath().constBits();
        const QImage strokes = raster.Strokes().copy();

        stack.erase(stack.begin());
        raster.Rebuild(stack, view, curves, 1);
        QCOMPARE(raster.Beneath().constBits(), beneath);
        QVERIFY(!Painted(raster.Beneath(), QPoint(10, 50)));
        // The stroke's path is fitted again, to the same curve.
        QCOMPARE(raster.Strokes(), strokes);

        raster.Rebuild(stack, ViewOf(QSize(400, 300), smoothing), curves, 1);
        QCOMPARE(raster.Beneath().size(), QSize(400, 300));
        QCOMPARE(raster.Strokes().size(), smoothing ? QSize(400, 300) : QSize());
    }
};

NVCLASS_TEST_MAIN(TestBoardRaster)
#include "tst_boardraster.moc"
