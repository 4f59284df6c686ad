#include "TestEnv.h"
#include "core/ThreadCpuClock.h"

#include "whiteboard/BoardRaster.h"
#include "whiteboard/Line.h"
#include "whiteboard/Pen.h"
#include "whiteboard/Rectangel.h"
#include "whiteboard/Text.h"

#include <QPainter>
#include <QSignalSpy>

#include <cmath>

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

// The painted pixels of the image that lie outside `area`.
int PaintedOutside(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += Painted(image, QPoint(x, y)) && !area.contains(x, y);
    }
    return count;
}

// A board of rectangles, lines and (with smoothing) strokes spread over the
// page, each with an id of its own.
ShapeStack Board(int count, CurveGenerate& curves)
{
    ShapeStack stack;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        if (i % 3 == 2) {
            stack.push_back(Stroke(curves, id));
            QVector<QPoint> points;
            for (int p = 0; p < 20; ++p)
                points << QPoint((i * 37 + p * 9) % 760, (i * 23 + p * 5) % 560);
            curves.store_stroke(id, points);
            continue;
        }
        const QPoint at((i * 53) % 700, (i * 31) % 520);
        auto shape = i % 3 == 0 ? std::unique_ptr<Shape>(std::make_unique<Rectangel>())
                                : std::unique_ptr<Shape>(std::make_unique<Line>());
        shape->SetShapeId(id);
        shape->SetStyle(QColor::fromHsv(i * 17 % 360, 200, 200), Qt::transparent, 3);
        shape->SetPoints(at, at + QPoint(30 + i % 50, 20 + i % 30), false);
        stack.push_back(std::move(shape));
    }
    return stack;
}

// A stroke of `points` points whose rows, summed over its segments, make it
// heavy: a zig-zag from top to bottom of the board and back, as a script
// sends it, or a wave such as a hand draws while hatching.
std::unique_ptr<Shape> HeavyStroke(
    CurveGenerate& curves, const QString& id, int points, bool zigzag)
{
    QVector<QPoint> drawn;
    for (int i = 0; i < points; ++i) {
        drawn << (zigzag ? QPoint(20 + (i * 13) % 760, (i % 2) ? 590 : 10)
                         : QPoint(40 + i * 720 / points, 300 + int(250 * std::sin(i / 6.0))));
    }
    curves.store_stroke(id, drawn);
    auto marker = std::make_unique<Pen>();
    marker->SetShapeId(id);
    marker->SetStyle(Qt::darkGreen, Qt::transparent, 4);
    return marker;
}

// Whether every inked pixel of one image has ink within a pixel of it in
// the other, both ways.
bool SameWithinAPixel(const QImage& a, const QImage& b)
{
    const auto inked = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height()
            && qAlpha(image.pixel(x, y)) > 127;
    };
    for (const auto& [one, other] : { std::pair(&a, &b), std::pair(&b, &a) }) {
        for (int y = 0; y < one->height(); ++y) {
            for (int x = 0; x < one->width(); ++x) {
                if (!inked(*one, x, y))
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = inked(*other, x + dx, y + dy);
                }
                if (!near)
                    return false;
            }
        }
    }
    return true;
}

std::unique_ptr<Shape> Figure(int type)
{
    std::unique_ptr<Shape> shape;
    if (type == ShapeLine) {
        shape = std::make_unique<Line>();
    } else if (type == ShapeText) {
        shape = std::make_unique<Text>();
        shape->SetText(QStringLiteral("Ag 板书\nj"));
        shape->SetFontSize(40);
    } else {
        shape = std::make_unique<Rectangel>();
    }
    shape->SetShapeId(QStringLiteral("f"));
    shape->SetStyle(Qt::red, Qt::transparent, 12);
    shape->SetPoints(QPoint(130, 40), QPoint(20, 90), false);
    return shape;
}

} // namespace

class TestBoardRaster : public QObject
{
    Q_OBJECT

private slots:
    // A peer's shape repaints only the part of the surface it drew on, and
    // every pixel it drew lies within that part.
    void peerShapeRepaintsWhereItLies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("smoothing");
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("line") << int(ShapeLine) << false << 1.0;
        QTest::newRow("rectangle") << int(ShapeRectangle) << false << 1.0;
        QTest::newRow("rectangle, zoomed and shifted") << int(ShapeRectangle) << false << 2.0;
        QTest::newRow("text") << int(ShapeText) << false << 1.0;
        QTest::newRow("text, zoomed and shifted") << int(ShapeText) << false << 2.0;
        QTest::newRow("smoothed stroke") << int(ShapePen) << true << 1.0;
        QTest::newRow("smoothed stroke, zoomed and shifted") << int(ShapePen) << true << 2.0;
    }
    void peerShapeRepaintsWhereItLies()
    {
        QFETCH(int, type);
        QFETCH(bool, smoothing);
        QFETCH(qreal, zoom);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        BoardRaster::View view = ViewOf(QSize(800, 600), smoothing);
        view.transform = QTransform::fromTranslate(-30, 15).scale(zoom, zoom);
        ShapeStack stack;
        BoardRaster raster;
        raster.Rebuild(stack, view, curves, 0);
        stack.push_back(type == ShapePen ? Stroke(curves, QStringLiteral("s")) : Figure(type));
        const std::optional<QRect> area = raster.Follow(stack, curves, 0);
        QVERIFY(area);
        QVERIFY(!area->contains(QRect(QPoint(0, 0), view.size)));
        const QImage& drawn = smoothing ? raster.Strokes() : raster.Beneath();
        QVERIFY(PaintedOutside(drawn, QRect()) > 0);
        QCOMPARE(PaintedOutside(drawn, *area), 0);
    }

    // Anything but shapes added on top, taken off the top or erased
    // repaints the whole surface.
    void otherChangesRepaintEverything()
    {
        CurveGenerate curves;
        ShapeStack stack;
        BoardRaster raster;
        raster.Rebuild(stack, ViewOf(QSize(800, 600), false), curves, 0);
        stack.push_back(Figure(ShapeLine));
        QVERIFY(!raster.Follow(stack, curves, 1)); // a text moved first
        QVERIFY(!raster.IsValidFor(ViewOf(QSize(800, 600), false)));
    }

    // An undo at any depth draws the board's images again only where the
    // entries taken off lay: near the top from a picture kept below it,
    // deeper from the entries that lie there. The images come out as the
    // board drawn anew without them, nothing changes outside what is
    // repainted, and a redo draws them on top again.
    void undoAtAnyDepthDrawsOnlyWhereTheShapesLay_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::addColumn<int>("undone");
        QTest::addColumn<bool>("oneByOne");
        const int depth = int(BoardRaster::kKeptDepth);
        QTest::newRow("the top shape") << false << 1 << false;
        QTest::newRow("the top shape, smoothed strokes") << true << 1 << false;
        QTest::newRow("past the nearer picture") << true << depth + 2 << false;
        QTest::newRow("past both pictures") << false << 3 * depth << false;
        QTest::newRow("past both pictures, smoothed strokes") << true << 3 * depth << false;
        QTest::newRow("one by one, far below the pictures") << false << 200 << true;
        QTest::newRow("one by one, smoothed strokes") << true << 200 << true;
    }
    void undoAtAnyDepthDrawsOnlyWhereTheShapesLay()
    {
        QFETCH(bool, smoothing);
        QFETCH(int, undone);
        QFETCH(bool, oneByOne);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        ShapeStack all = Board(300, curves);
        const BoardRaster::View view = ViewOf(QSize(800, 600), smoothing);
        // Half of it drawn at once, the rest added shape by shape.
        ShapeStack stack;
        for (size_t i = 0; i < all.size() / 2; ++i)
            stack.push_back(std::move(all[i]));
        BoardRaster raster;
        raster.Rebuild(stack, view, curves, 0);
        for (size_t i = all.size() / 2; i < all.size(); ++i) {
            stack.push_back(std::move(all[i]));
            QVERIFY(raster.Follow(stack, curves, 0));
        }
        const QImage before = smoothing ? raster.Strokes().copy() : raster.Beneath().copy();
        ShapeStack redo;
        QRect repainted;
        for (int i = 0; i < undone; ++i) {
            redo.push_back(std::move(stack.back()));
            stack.pop_back();
            if (!oneByOne && i + 1 < undone)
                continue;
            const std::optional<QRect> area = raster.Follow(stack, curves, 0);
            QVERIFY(area);
            QVERIFY(raster.IsValidFor(view));
            repainted |= *area;
        }
        BoardRaster fresh;
        fresh.Rebuild(stack, view, curves, 0);
        QCOMPARE(raster.Beneath(), fresh.Beneath());
        QCOMPARE(raster.Strokes(), fresh.Strokes());
        const QImage& after = smoothing ? raster.Strokes() : raster.Beneath();
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (after.pixel(x, y) != before.pixel(x, y))
                    QVERIFY2(repainted.contains(x, y), "changed outside the repainted part");
            }
        }
        while (!redo.empty()) {
            stack.push_back(std::move(redo.back()));
            redo.pop_back();
        }
        QVERIFY(raster.Follow(stack, curves, 0));
        QCOMPARE(smoothing ? raster.Strokes() : raster.Beneath(), before);
    }

    // An erased entry from within the stack, and an entry picked out in
    // another colour, are drawn again only where they lie, from the entries
    // found there: the board is not drawn anew, and the images come out as
    // a board drawn anew. An erase the images did not follow draws it anew.
    void eraseAndRecolourDrawOnlyWhereTheShapeLies_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("recolour");
        QTest::newRow("rectangle erased") << false << int(ShapeRectangle) << false;
        QTest::newRow("text erased") << false << int(ShapeText) << false;
        QTest::newRow("smoothed stroke erased") << true << int(ShapePen) << false;
        QTest::newRow("text erased, smoothed strokes") << true << int(ShapeText) << false;
        QTest::newRow("line picked out") << false << int(ShapeLine) << true;
        QTest::newRow("smoothed stroke picked out") << true << int(ShapePen) << true;
    }
    void eraseAndRecolourDrawOnlyWhereTheShapeLies()
    {
        QFETCH(bool, smoothing);
        QFETCH(int, type);
        QFETCH(bool, recolour);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        ShapeStack stack = Board(400, curves);
        const size_t at = 120; // below both kept pictures
        stack[at] = type == ShapePen ? Stroke(curves, QStringLiteral("target")) : Figure(type);
        stack[at]->SetShapeId(QStringLiteral("target"));
        const BoardRaster::View view = ViewOf(QSize(800, 600), smoothing);
        BoardRaster raster;
        raster.Rebuild(stack, view, curves, 0);
        const bool strokes = smoothing && type == ShapePen;
        const QImage before = strokes ? raster.Strokes().copy() : raster.Beneath().copy();
        std::optional<QRect> area;
        ShapeStack redo;
        if (recolour) {
            stack[at]->Highlight();
            QVERIFY(raster.Repaint(stack, curves, { at }));
        } else {
            redo.push_back(std::move(stack[at]));
            stack.erase(stack.begin() + ptrdiff_t(at));
            area = raster.Follow(stack, curves, 7, WhiteboardModel::Erasure { 0, 7, at, 1 });
            QVERIFY(area);
        }
        QVERIFY(raster.IsValidFor(view));
        QCOMPARE(raster.DrawnEntries(), stack.size());
        BoardRaster fresh;
        fresh.Rebuild(stack, view, curves, 7);
        QCOMPARE(raster.Beneath(), fresh.Beneath());
        QCOMPARE(raster.Strokes(), fresh.Strokes());
        const QImage& after = strokes ? raster.Strokes() : raster.Beneath();
        QVERIFY(after != before);
        if (area) {
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    if (after.pixel(x, y) != before.pixel(x, y))
                        QVERIFY2(area->contains(x, y), "changed outside the repainted part");
                }
            }
            // The next erase that does not follow from this one.
            stack.pop_back();
            QVERIFY(!raster.Follow(stack, curves, 9, WhiteboardModel::Erasure { 8, 9, 0, 1 }));
            QVERIFY(!raster.IsValidFor(view));
        }
    }

    // A stroke that sweeps the page three times, crossing itself and the
    // shapes taken away: where they lay it is drawn again from the part of
    // its path that passes there, not the whole, and the images come out as
    // the board drawn anew, where it crosses itself too.
    void redrawDrawsOnlyTheNearPartOfAStroke_data()
    {
        QTest::addColumn<bool>("erase");
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("erased beneath it") << true << 1.0;
        QTest::newRow("erased beneath it, zoomed and shifted") << true << 1.7;
        QTest::newRow("undone below the kept pictures") << false << 1.0;
        QTest::newRow("undone, zoomed and shifted") << false << 0.6;
    }
    void redrawDrawsOnlyTheNearPartOfAStroke()
    {
        QFETCH(bool, erase);
        QFETCH(qreal, zoom);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        BoardRaster::View view = ViewOf(QSize(800, 600), true);
        view.transform = QTransform::fromTranslate(-30, 15).scale(zoom, zoom);
        QVector<QPoint> points;
        for (int i = 0; i < 300; ++i) {
            const int sweep = i / 100;
            const int along = (i % 100) * 7;
            points << QPoint(sweep % 2 ? 760 - along : 40 + along,
                260 + 25 * sweep + int(30 * std::sin(i / 7.0)));
        }
        ShapeStack stack;
        stack.push_back(Stroke(curves, QStringLiteral("long")));
        curves.store_stroke(QStringLiteral("long"), points); // light, though long
        // Under the stroke: small shapes about the middle of the page, the
        // first of them erased, or all of them undone at once.
        const int taken = erase ? 1 : 3 * int(BoardRaster::kKeptDepth);
        for (int i = 0; i < taken + 2; ++i) {
            const QPoint at(380 + (i * 7) % 40, 280 + (i * 5) % 30);
            stack.push_back(Rectangle(at, at + QPoint(12, 9)));
        }
        BoardRaster raster;
        raster.Rebuild(stack, view, curves, 0);
        std::optional<QRect> area;
        if (erase) {
            stack.erase(stack.begin() + 1);
            area = raster.Follow(stack, curves, 1, WhiteboardModel::Erasure { 0, 1, 1, 1 });
        } else {
            stack.resize(stack.size() - size_t(taken));
            area = raster.Follow(stack, curves, 0);
        }
        QVERIFY(area);
        QVERIFY(raster.IsValidFor(view));
        const int whole = curves.generate_bezier_by_id(QStringLiteral("long")).elementCount();
        QVERIFY(raster.RedrawnPathElements() > 0);
        QVERIFY2(raster.RedrawnPathElements() < size_t(whole / 3),
            qPrintable(QStringLiteral("%1 of %2").arg(raster.RedrawnPathElements()).arg(whole)));
        BoardRaster fresh;
        fresh.Rebuild(stack, view, curves, erase ? 1 : 0);
        QCOMPARE(raster.Strokes(), fresh.Strokes());
        QCOMPARE(raster.Beneath(), fresh.Beneath());
    }

    // With slices of no length, a board is drawn an entry a slice: the
    // first slice draws one, and the board draws on with each DrawOn,
    // taking a shape added and an undo in its stride, until its images are
    // those of the board drawn at once. A shape added meanwhile is drawn by
    // the slice that reaches it, not by a slice of its own, and the picture
    // kept below the top is taken in a slice that draws nothing below it.
    void largeBoardIsDrawnInSlices_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::newRow("unsmoothed") << false;
        QTest::newRow("smoothed strokes") << true;
    }
    void largeBoardIsDrawnInSlices()
    {
        QFETCH(bool, smoothing);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        ShapeStack stack = Board(150, curves);
        const BoardRaster::View view = ViewOf(QSize(800, 600), smoothing);
        BoardRaster raster;
        raster.SetSlice(0, 1);
        raster.Rebuild(stack, view, curves, 0);
        QCOMPARE(raster.DrawnEntries(), size_t(1));
        QVERIFY(raster.Drawing());
        int slices = 1;
        while (raster.Drawing()) {
            const size_t drawn = raster.DrawnEntries();
            if (slices == 20) {
                auto added = Figure(ShapeRectangle);
                QVERIFY(!raster.Append(*added, curves)); // drawn in its turn
                stack.push_back(std::move(added));
                QCOMPARE(raster.Follow(stack, curves, 0), std::optional<QRect>(QRect()));
                QCOMPARE(raster.DrawnEntries(), drawn);
            }
            if (slices == 40)
                stack.pop_back();
            const bool kept = raster.KeptEntries().has_value();
            raster.DrawOn(stack, curves, 0);
            QVERIFY(raster.DrawnEntries() > drawn || slices == 40);
            QVERIFY(raster.DrawnEntries() <= drawn + 2);
            if (!kept && raster.KeptEntries())
                QCOMPARE(*raster.KeptEntries(), drawn);
            ++slices;
        }
        QVERIFY(raster.KeptEntries());
        QVERIFY(slices > 100);
        BoardRaster fresh;
        fresh.Rebuild(stack, view, curves, 0);
        QVERIFY(!fresh.Drawing());
        QCOMPARE(raster.Beneath(), fresh.Beneath());
        QCOMPARE(raster.Strokes(), fresh.Strokes());
        // And it follows as before: an undo goes back to a kept picture.
        stack.pop_back();
        QVERIFY(raster.Follow(stack, curves, 0));
        fresh.Rebuild(stack, view, curves, 0);
        QCOMPARE(raster.Beneath(), fresh.Beneath());
    }

    // A heavy stroke is not stroked on the GUI thread: the board is drawn up
    // to the entry below it and waits, the stroke is painted on a worker,
    // and the board then lays its picture on and draws on from there, as it
    // would have drawn it at once, within a pixel.
    void heavyStrokeIsPaintedOnAWorker_data()
    {
        QTest::addColumn<bool>("rebuild"); // else added by a peer
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("board drawn anew") << true << 1.0;
        QTest::newRow("added by a peer") << false << 1.0;
        QTest::newRow("added by a peer, zoomed") << false << 1.5;
    }
    void heavyStrokeIsPaintedOnAWorker()
    {
        QFETCH(bool, rebuild);
        QFETCH(qreal, zoom);
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        BoardRaster::View view = ViewOf(QSize(800, 600), true);
        view.transform = QTransform::fromTranslate(-20, 10).scale(zoom, zoom);
        ShapeStack stack;
        stack.push_back(Stroke(curves, QStringLiteral("below")));
        stack.push_back(HeavyStroke(curves, QStringLiteral("wave"), 1500, false));
        stack.push_back(Rectangle(QPoint(10, 10), QPoint(100, 100)));
        QVERIFY(StrokeRenderer::IsHeavy({ *curves.stroke("wave"), curves.canvas_size(),
            BoardRaster::StrokePen(*stack[1]), view.transform, view.size, 1.0 }));
        QVERIFY(!StrokeRenderer::IsHeavy({ *curves.stroke("below"), curves.canvas_size(),
            BoardRaster::StrokePen(*stack[0]), view.transform, view.size, 1.0 }));

        // What the board looked like when every stroke was painted at once.
        QImage reference(view.size, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter painter(&reference);
            painter.setTransform(view.transform);
            BoardRaster::PaintShape(painter, *stack[0], view.canvas, curves);
            BoardRaster::PaintShape(painter, *stack[1], view.canvas, curves);
        }

        BoardRaster raster;
        QSignalSpy rendered(&raster.Renderer(), &StrokeRenderer::Rendered);
        if (rebuild) {
            raster.Rebuild(stack, view, curves, 0);
        } else {
            ShapeStack first;
            first.push_back(std::move(stack[0]));
            raster.Rebuild(first, view, curves, 0);
            stack[0] = std::move(first[0]);
            raster.Follow(stack, curves, 0);
        }
        QVERIFY(raster.Waiting());
        QCOMPARE(raster.Renderer().PaintedCount(), 0);
        QVERIFY(!Painted(raster.Beneath(), view.transform.map(QPoint(100, 50))));
        QVERIFY(rendered.wait(60000));
        QVERIFY(raster.Follow(stack, curves, 0));
        QVERIFY(!raster.Waiting());
        QCOMPARE(raster.Renderer().PaintedCount(), 1);
        QVERIFY(Painted(raster.Beneath(), view.transform.map(QPoint(100, 50))));
        QVERIFY(SameWithinAPixel(raster.Strokes(), reference));

        // Drawn anew (a page shown again), the picture is laid on at once.
        raster.Rebuild(stack, view, curves, 0);
        QVERIFY(!raster.Waiting());
        QCOMPARE(raster.Renderer().PaintedCount(), 1);
    }

    // A script's stroke of thousands of points criss-crossing the board
    // costs the GUI thread only the look at its points; the board waits for
    // it, and what lies below it is there at once.
    void scriptsStrokeLeavesTheGuiThreadAtOnce()
    {
        CurveGenerate curves;
        curves.set_canvas_size(QSize(800, 600));
        ShapeStack stack;
        stack.push_back(Rectangle(QPoint(10, 10), QPoint(100, 100)));
        for (int i = 0; i < 20; ++i)
            stack.push_back(HeavyStroke(curves, QStringLiteral("z%1").arg(i), 20000, true));
        BoardRaster raster;
        const double before = ThreadCpuMs();
        raster.Rebuild(stack, ViewOf(QSize(800, 600), true), curves, 0);
        // Milliseconds without sanitizers; a generous bound with them.
        const double spent = ThreadCpuMs() - before;
        QVERIFY2(spent < 1000, qPrintable(QString::number(spent)));
        QVERIFY(raster.Waiting());
        QVERIFY(Painted(raster.Beneath(), QPoint(10, 50)));
        QVERIFY(!Painted(raster.Strokes(), QPoint(20, 10)));
        // Going away cancels the painting under way without waiting for it.
    }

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
        QCOMPARE(raster.Strokes().isNull(), !smoothing);
        if (smoothing)
            QCOMPARE(raster.Strokes().size(), QSize(400, 300));
    }
};

NVCLASS_TEST_MAIN(TestBoardRaster)
#include "tst_boardraster.moc"
