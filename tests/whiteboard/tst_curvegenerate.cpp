/*
 * Checks how CurveGenerate keeps freehand strokes by id and turns them into painter paths. Points
 * gather in one stroke in progress until end_path files them under the current id, while
 * store_stroke files a finished stroke directly; paths are then fitted to the pixels of the canvas
 * size. That size is set by hand or taken from a bound widget, and a widget can be asked for the
 * store bound to it. Each test creates its own store, so no stroke passes from one test to the
 * next.
 */
#include "TestEnv.h"

#include "whiteboard/CurveGenerate.h"

#include <QRegularExpression>
#include <QWidget>

namespace {

QVector<QPoint> Points(std::initializer_list<QPoint> points)
{
    return QVector<QPoint>(points);
}

// Leaves the stroke in progress, so a caller that wants it filed must call end_path. Clearing
// comes first, or points of an unfinished stroke could run into this one; an empty list leaves an
// id without points.
void DrawLocal(CurveGenerate& curves, const QString& id, const QVector<QPoint>& points)
{
    curves.clear_current_path();
    curves.set_current_shape_id(id);
    for (const QPoint& point : points)
        curves.add_point(point, id);
}

} // namespace

class TestCurveGenerate : public QObject
{
    Q_OBJECT

private slots:
    void endPathStoresAndCloses();
    void endPathWithoutIdOrPointsChangesNothing_data();
    void endPathWithoutIdOrPointsChangesNothing();
    void storedStrokeLeavesStrokeInProgress();
    void removeAndClear();
    void pathsAreFittedInTheBoardsPixels();
    void theBoundWidgetsSizeIsTheBoards();
    void aBoundWidgetNamesItsStore();
    void unknownStrokes();
};

void TestCurveGenerate::endPathStoresAndCloses()
{
    CurveGenerate curves;
    DrawLocal(curves, QStringLiteral("s1"), Points({ { 1, 2 }, { 3, 4 } }));
    curves.end_path();
    QCOMPARE(curves.points(QStringLiteral("s1")), Points({ { 1, 2 }, { 3, 4 } }));
    QVERIFY(curves.get_current_shape_id().isEmpty());

    // The same id drawn again replaces the earlier stroke.
    DrawLocal(curves, QStringLiteral("s1"), Points({ { 7, 7 } }));
    curves.end_path();
    QCOMPARE(curves.points(QStringLiteral("s1")), Points({ { 7, 7 } }));
}

void TestCurveGenerate::endPathWithoutIdOrPointsChangesNothing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVector<QPoint>>("points");
    QTest::newRow("no id") << QString() << Points({ { 1, 2 } });
    QTest::newRow("no points") << QStringLiteral("s2") << QVector<QPoint>();
}

void TestCurveGenerate::endPathWithoutIdOrPointsChangesNothing()
{
    QFETCH(QString, id);
    QFETCH(QVector<QPoint>, points);
    CurveGenerate curves;
    DrawLocal(curves, id, points);
    // The message has to be announced before the call that logs it, and the test fails if it never
    // comes. The pattern is anchored at the start alone, which leaves the rest of the text open.
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression("^into urveGenerate::end_path,para error,"));
    curves.end_path();
    QVERIFY(curves.points(id).isEmpty());
    // Unlike a successful end, which empties the current id, a refused one keeps it.
    QCOMPARE(curves.get_current_shape_id(), id);
}

void TestCurveGenerate::storedStrokeLeavesStrokeInProgress()
{
    CurveGenerate curves;
    DrawLocal(curves, QStringLiteral("local"), Points({ { 1, 1 }, { 2, 2 } }));
    // Filed between two points of the local stroke, these must touch neither its id nor its
    // points, so (3, 3) still lands behind (2, 2).
    curves.store_stroke(QStringLiteral("remote"), Points({ { 9, 9 } }));
    curves.store_stroke(QStringLiteral("empty"), QVector<QPoint>());
    curves.add_point(QPoint(3, 3), QStringLiteral("local"));
    QCOMPARE(curves.get_current_shape_id(), QStringLiteral("local"));
    curves.end_path();

    QCOMPARE(curves.points(QStringLiteral("local")), Points({ { 1, 1 }, { 2, 2 }, { 3, 3 } }));
    QCOMPARE(curves.points(QStringLiteral("remote")), Points({ { 9, 9 } }));
    QVERIFY(curves.points(QStringLiteral("empty")).isEmpty());
}

void TestCurveGenerate::removeAndClear()
{
    CurveGenerate curves;
    curves.store_stroke(QStringLiteral("a"), Points({ { 1, 1 } }));
    curves.store_stroke(QStringLiteral("b"), Points({ { 2, 2 } }));
    curves.remove(QStringLiteral("a"));
    QVERIFY(curves.points(QStringLiteral("a")).isEmpty());
    QCOMPARE(curves.points(QStringLiteral("b")), Points({ { 2, 2 } }));

    DrawLocal(curves, QStringLiteral("c"), Points({ { 5, 5 } }));
    curves.clear_all();
    QVERIFY(curves.points(QStringLiteral("b")).isEmpty());
    QVERIFY(curves.get_current_shape_id().isEmpty());
    // Nothing of the dropped stroke in progress survives.
    curves.set_current_shape_id(QStringLiteral("c"));
    // Had (5, 5) outlived clear_all, this would file it under the id just set again.
    curves.end_path();
    QVERIFY(curves.points(QStringLiteral("c")).isEmpty());
}

void TestCurveGenerate::pathsAreFittedInTheBoardsPixels()
{
    CurveGenerate curves;
    curves.set_canvas_size(QSize(400, 300));
    DrawLocal(curves, QStringLiteral("s"), Points({ { 1, 1 }, { 799, 599 } }));
    curves.end_path();
    const QPainterPath path = curves.generate_bezier_by_id(QStringLiteral("s"));
    // The board is 800 by 600 units: 1 * 400 / 800 is 0.5 and is cut to 0, 799 * 400 / 800 is
    // 399.5 and is cut to 399.
    QCOMPARE(QPointF(path.elementAt(0)), QPointF(0, 0));
    QCOMPARE(path.currentPosition(), QPointF(399, 299));

    // A new size fits the stroke again in the new pixels.
    curves.set_canvas_size(QSize(800, 600));
    // The fit starts from the kept board units, not from earlier pixels: 399 scaled back up would
    // give 798 instead of 799.
    QCOMPARE(
        curves.generate_bezier_by_id(QStringLiteral("s")).currentPosition(), QPointF(799, 599));
    // Without a size board units are the pixels; (0, 0) stays (0, 0).
    curves.set_canvas_size(QSize());
    DrawLocal(curves, QStringLiteral("t"), Points({ { 0, 0 }, { 30, 40 } }));
    // No end_path is needed here, since this path comes from the stroke in progress.
    QCOMPARE(curves.generate_current_bezier().currentPosition(), QPointF(30, 40));
}

// Bound to the page picture, the store fits every stroke for the picture's
// size when asked to after a layout; a view that paints at another size
// gets its own pixels.
void TestCurveGenerate::theBoundWidgetsSizeIsTheBoards()
{
    QWidget page;
    page.resize(400, 300);
    CurveGenerate curves;
    curves.set_widget(&page);
    QCOMPARE(curves.canvas_size(), QSize(400, 300));
    DrawLocal(curves, QStringLiteral("s"), Points({ { 1, 1 }, { 799, 599 } }));
    curves.end_path();
    curves.store_stroke(QStringLiteral("peer"), Points({ { 799, 599 }, { 1, 1 } }));
    QCOMPARE(curves.generate_bezier_by_id(QStringLiteral("s")).currentPosition(), QPointF(399, 299));

    page.resize(800, 600);
    // The resize alone is not relied on; this call takes up the new page size before the paths are
    // read.
    curves.generate_all_bezier();
    QCOMPARE(curves.canvas_size(), QSize(800, 600));
    QCOMPARE(curves.generate_bezier_by_id(QStringLiteral("s")).currentPosition(), QPointF(799, 599));
    QCOMPARE(
        curves.generate_bezier_by_id(QStringLiteral("peer")).currentPosition(), QPointF(799, 599));

    // A size set by hand takes precedence over the bound page's 800 by 600 and leaves the binding
    // in place.
    curves.set_canvas_size(QSize(200, 150));
    QCOMPARE(
        curves.generate_bezier_by_id(QStringLiteral("peer")).currentPosition(), QPointF(199, 149));
    QCOMPARE(curves.get_widget(), &page);
}

// A widget names the store bound to it, until another store is bound or the
// store goes; a widget that goes leaves the store unbound.
void TestCurveGenerate::aBoundWidgetNamesItsStore()
{
    QWidget page;
    QWidget other;
    CurveGenerate first;
    QVERIFY(!CurveGenerate::get_instance(&page));
    QVERIFY(!CurveGenerate::get_instance(nullptr));
    first.set_widget(&page);
    QCOMPARE(first.get_widget(), &page);
    QCOMPARE(CurveGenerate::get_instance(&page), &first);
    QVERIFY(!CurveGenerate::get_instance(&other));
    {
        CurveGenerate second;
        second.set_widget(&page);
        QCOMPARE(CurveGenerate::get_instance(&page), &second);
        // The page now names the second store, so the first one leaving it must not wipe that
        // entry.
        first.set_widget(&other);
        QCOMPARE(CurveGenerate::get_instance(&page), &second);
    }
    QVERIFY(!CurveGenerate::get_instance(&page));
    QCOMPARE(CurveGenerate::get_instance(&other), &first);

    auto* passing = new QWidget;
    first.set_widget(passing);
    QVERIFY(!CurveGenerate::get_instance(&other));
    delete passing;
    // The store must notice the deletion, or it would hand out a dangling pointer.
    QVERIFY(!first.get_widget());
}

void TestCurveGenerate::unknownStrokes()
{
    CurveGenerate curves;
    QVERIFY(!curves.get_vector_points_by_id(QStringLiteral("nothing")));
    QTest::ignoreMessage(
        QtDebugMsg, "into CurveGenerate::generate_bezier_by_id, can not find it points.");
    QVERIFY(curves.generate_bezier_by_id(QStringLiteral("nothing")).isEmpty());
    curves.store_stroke(QStringLiteral("peer"), Points({ { 3, 4 }, { 5, 6 } }));
    // The lookup gives a pointer that is null for an unknown id; it can be dereferenced here
    // because the stroke was just stored.
    QCOMPARE(
        *curves.get_vector_points_by_id(QStringLiteral("peer")), Points({ { 3, 4 }, { 5, 6 } }));
}

NVCLASS_TEST_MAIN(TestCurveGenerate)
#include "tst_curvegenerate.moc"
