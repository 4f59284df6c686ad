/*
 * Checks which shape a pointer position picks from a stack. Build turns a short layout string into
 * a ShapeStack, oldest shape first, and ShapeHitTest searches it for the eraser's target or for a
 * hovered text. A smoothed stroke has its points in a CurveGenerate under the same id, so that
 * store goes into the eraser search along with the stack. Text boxes are compared with values
 * worked out anew from the font metrics.
 */
#include "TestEnv.h"

#include "whiteboard/Line.h"
#include "whiteboard/Pen.h"
#include "whiteboard/Rectangel.h"
#include "whiteboard/ShapeHitTest.h"
#include "whiteboard/Text.h"

#include <QFontMetrics>

namespace {

const QSize kBoard(800, 600);
// An open outline of a square with sides of 100; the last point stops 10 short of the first.
const QVector<QPoint> kBox { { 100, 100 }, { 200, 100 }, { 200, 200 }, { 100, 200 }, { 100, 110 } };

// A stack written as "R:a:x1,y1,x2,y2 L:b:... T:c:x,y:text M:s (marker) P:s
// (smoothed stroke) S:s (unsmoothed stroke over kBox)".
ShapeStack Build(const QString& layout)
{
    ShapeStack stack;
    for (const QString& word : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Spaces part the shapes and colons their fields, so a text can contain neither. A missing
        // field comes back from value as an empty string, which toInt turns into 0.
        const QStringList part = word.split(QLatin1Char(':'));
        const QString id = part.value(1);
        const QStringList n = part.value(2).split(QLatin1Char(','));
        auto add = [&](std::unique_ptr<Shape> shape, QPoint start, QPoint end) {
            shape->SetShapeId(id);
            shape->SetPoints(start, end, false);
            stack.push_back(std::move(shape));
        };
        const QPoint a(n.value(0).toInt(), n.value(1).toInt());
        const QPoint b(n.value(2).toInt(), n.value(3).toInt());
        if (part[0] == QLatin1String("R")) {
            add(std::make_unique<Rectangel>(), a, b);
        } else if (part[0] == QLatin1String("L")) {
            add(std::make_unique<Line>(), a, b);
        } else if (part[0] == QLatin1String("T")) {
            auto text = std::make_unique<Text>();
            text->SetText(part.value(3));
            add(std::move(text), a, a);
        } else if (part[0] == QLatin1String("P")) {
            add(std::make_unique<Pen>(), kBox.first(), kBox.last());
        } else if (part[0] == QLatin1String("S")) {
            // A pen with both ends at the origin opens the stroke and another closes it; the five
            // points between give four lines, all under one id.
            add(std::make_unique<Pen>(), {}, {});
            for (int i = 1; i < kBox.size(); ++i)
                add(std::make_unique<Line>(), kBox[i - 1], kBox[i]);
            add(std::make_unique<Pen>(), {}, {});
        }
    }
    return stack;
}

} // namespace

// What the pointer picks on a board: the eraser's target among every kind
// (the oldest wins), the boxes of a text for the eraser and for dragging.
class TestShapeHitTest : public QObject
{
    Q_OBJECT

private slots:
    void eraserTarget_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("smoothing");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("target");
        QTest::newRow("overlapping rectangles: the older")
            << "R:a:100,100,300,300 R:b:200,200,400,400" << true << QPoint(250, 250) << "a";
        QTest::newRow("rectangle edge included, dragged up-left")
            << "R:a:300,300,100,100" << true << QPoint(300, 300) << "a";
        QTest::newRow("just beyond the edge")
            << "R:a:100,100,300,300" << true << QPoint(301, 300) << "";
        // From (150, 110) both ends are sqrt(50 * 50 + 10 * 10) = 50.99 away, 101.98 together and
        // within 102. In the next row 15 units off give 104.4, which is too far.
        QTest::newRow("line: distances add up to length + 2")
            << "L:l:100,100,200,100" << true << QPoint(150, 110) << "l";
        QTest::newRow("line: a little farther")
            << "L:l:100,100,200,100" << true << QPoint(150, 115) << "";
        // The middle is out of reach of the single lines, for the top one 141.4 against 102, so
        // the stroke has to be taken as a whole.
        QTest::newRow("unsmoothed stroke, inside its outline")
            << "R:a:600,500,700,590 S:s" << false << QPoint(150, 150) << "s";
        QTest::newRow("unsmoothed stroke, far from it") << "S:s" << false << QPoint(400, 400) << "";
        QTest::newRow("smoothed stroke") << "P:s" << true << QPoint(150, 150) << "s";
        // No points are stored for this id, so the older pen is passed over and the rectangle is
        // found.
        QTest::newRow("smoothed stroke without points")
            << "P:gone R:a:100,100,300,300" << true << QPoint(150, 150) << "a";
        QTest::newRow("text, inside its eraser box")
            << "T:t:100,100:abc" << true << QPoint(101, 101) << "t";
        QTest::newRow("nothing there") << "R:a:100,100,300,300" << true << QPoint(500, 500) << "";
    }

    void eraserTarget()
    {
        QFETCH(QString, layout);
        QFETCH(bool, smoothing);
        QFETCH(QPoint, pointer);
        QFETCH(QString, target);
        const ShapeStack stack = Build(layout);
        CurveGenerate curves;
        curves.store_stroke(QStringLiteral("s"), kBox);
        QCOMPARE(ShapeHitTest::EraserTarget(stack, pointer, kBoard, smoothing, curves), target);
    }

    void textBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hoverLines"); // lines of ascent + descent the hover box spans
        // The hover box counts the line feeds but at least one line: 0 and 1 feeds give 1, 2 feeds
        // give 2.
        QTest::newRow("one line") << "abc" << 1;
        QTest::newRow("two lines") << "abc\nlonger line" << 1;
        QTest::newRow("three lines with the final feed") << "abc\nlonger line\n" << 2;
    }

    void textBoxes()
    {
        QFETCH(QString, text);
        QFETCH(int, hoverLines);
        Text shape;
        shape.SetText(text);
        shape.SetPoints({ 100, 100 }, { 100, 100 }, false);
        const QSize board(400, 300);
        const QFontMetrics metrics(shape.HitFont(board.height()));
        QCOMPARE(shape.HitFont(board.height()).pixelSize(), 9); // 18 on half a page
        const int a = metrics.ascent();
        const int d = metrics.descent();
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.boundingRect(line).width());
        // Text width is measured in pixels and turned into board units: on 400 pixels a width of
        // 20 is 40 units.
        const int right = 100 + widest * 800 / board.width();
        // The eraser box counts the feeds plus one, so the empty line after a final feed is
        // included.
        const int lines = text.count(QLatin1Char('\n')) + 1;
        // Hovering starts a quarter of the ascent below the text's start point, while the eraser
        // reaches a full ascent above it.
        QCOMPARE(ShapeHitTest::TextHoverBox(shape, board),
            QRect(QPoint(100, 100 + a / 4), QPoint(right, 100 + hoverLines * (a + d))));
        QCOMPARE(ShapeHitTest::TextEraserBox(shape, board),
            QRect(QPoint(100, 100 - a), QPoint(right, 100 + lines * (a + d))));
    }

    void hoveredTextIsTheOldest()
    {
        // The rectangle is oldest and covers the pointer but is no text; the two texts coincide,
        // so age alone decides.
        const ShapeStack stack = Build("R:r:0,0,800,600 T:old:100,100:abc T:new:100,100:abc");
        const Text* hit = ShapeHitTest::HoveredText(stack, QPoint(102, 110), kBoard);
        QVERIFY(hit);
        QCOMPARE(hit->GetShapeId(), QStringLiteral("old"));
        QVERIFY(!ShapeHitTest::HoveredText(stack, QPoint(500, 500), kBoard));
    }
};

NVCLASS_TEST_MAIN(TestShapeHitTest)
#include "tst_shapehittest.moc"
