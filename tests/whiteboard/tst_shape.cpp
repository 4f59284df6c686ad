/*
 * Covers what a Shape stores, without painting: the end point SetPoints keeps, which shapes count
 * as stroke markers, which keep text, and the reference to an owner. The first two run from data
 * tables, with a new shape built for each row.
 */
#include "TestEnv.h"

#include "whiteboard/Line.h"
#include "whiteboard/Pen.h"
#include "whiteboard/Rectangel.h"
#include "whiteboard/Text.h"

#include <memory>

class TestShape : public QObject
{
    Q_OBJECT

private slots:
    void squarePoints_data();
    void squarePoints();
    void strokeMarker_data();
    void strokeMarker();
    void onlyTextKeepsText();
    void ownerIsGuarded();
};

void TestShape::squarePoints_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<bool>("square");
    QTest::addColumn<QPoint>("stored");
    // The drag is 20 wide and 5 high, so the side is 5 and the end moves to (15, 15).
    QTest::newRow("wide drag, shorter side 5")
        << QPoint(10, 10) << QPoint(30, 15) << true << QPoint(15, 15);
    // 10 left and 40 - 10 = 30 down give a side of 10, with the sign of both axes kept: (10 - 10,
    // 10 + 10).
    QTest::newRow("up-left drag keeps its direction")
        << QPoint(10, 10) << QPoint(0, 40) << true << QPoint(0, 20);
    QTest::newRow("no width collapses")
        << QPoint(10, 10) << QPoint(10, 50) << true << QPoint(10, 10);
    QTest::newRow("without square unchanged")
        << QPoint(10, 10) << QPoint(30, 15) << false << QPoint(30, 15);
}

void TestShape::squarePoints()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    QFETCH(bool, square);
    QFETCH(QPoint, stored);
    Rectangel shape;
    shape.SetPoints(start, end, square);
    QCOMPARE(shape.GetStartPoint(), start);
    QCOMPARE(shape.GetEndPoint(), stored);
}

void TestShape::strokeMarker_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<bool>("marker");
    // A marker needs both the pen type and an end at the origin; the next two rows each change one
    // of these.
    QTest::newRow("pen at the origin") << int(ShapePen) << QPoint(0, 0) << true;
    QTest::newRow("pen with extent") << int(ShapePen) << QPoint(0, 1) << false;
    QTest::newRow("line at the origin") << int(ShapeLine) << QPoint(0, 0) << false;
}

void TestShape::strokeMarker()
{
    QFETCH(int, type);
    QFETCH(QPoint, end);
    QFETCH(bool, marker);
    std::unique_ptr<Shape> shape;
    if (type == ShapePen)
        shape = std::make_unique<Pen>();
    else
        shape = std::make_unique<Line>();
    shape->SetStyle(Qt::red, Qt::transparent, 5);
    shape->SetPoints(QPoint(0, 0), end, false);
    QCOMPARE(shape->IsStrokeMarker(), marker);
}

void TestShape::onlyTextKeepsText()
{
    Text text;
    Line line;
    text.SetText(QStringLiteral("第一行\n第二行"));
    line.SetText(QStringLiteral("ignored"));
    QCOMPARE(text.GetText(), QStringLiteral("第一行\n第二行"));
    QVERIFY(line.GetText().isEmpty());
    // Neither value was set, so these are the defaults of a new text.
    QCOMPARE(text.GetFontSize(), 18);
    QCOMPARE(text.GetLineWidth(), 3);
}

void TestShape::ownerIsGuarded()
{
    Line line;
    auto view = std::make_unique<QObject>();
    line.SetOwner(view.get());
    QCOMPARE(line.GetOwner(), view.get());
    // The line does not own the view; once it is gone the owner must read as null, not as a
    // dangling pointer.
    view.reset();
    QCOMPARE(line.GetOwner(), nullptr);
}

NVCLASS_TEST_MAIN_CORE(TestShape)
#include "tst_shape.moc"
