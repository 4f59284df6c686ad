/*
 * Lets shapes paint themselves onto a transparent image and then looks at single pixels, so no
 * stored picture is needed for comparison. Make builds a styled shape from board units, Drawn has
 * it paint on a canvas, and Painted and RowsPainted tell where paint landed. The text tests keep
 * their own painter instead, because they read the font that drawing leaves on it. Coordinate
 * mapping and highlight colours are checked without an image.
 */
#include "TestEnv.h"

#include "whiteboard/Eraser.h"
#include "whiteboard/Line.h"
#include "whiteboard/Pen.h"
#include "whiteboard/Rectangel.h"
#include "whiteboard/Text.h"

#include <QPainter>

namespace {

// Equal to the board's 800 by 600 units, so coordinates in the tests are also pixels.
const BoardCanvas kBoardSized { QSize(800, 600), 1.0, false };

QImage Blank(QSize size = QSize(800, 600))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and Painted depends on alpha 0 where nothing was drawn.
    image.fill(Qt::transparent);
    return image;
}

QImage Drawn(const Shape& shape, const BoardCanvas& canvas = kBoardSized)
{
    QImage image = Blank();
    QPainter painter(&image);
    shape.Draw(&painter, canvas);
    return image;
}

// Goes by alpha alone, so white from the eraser would count as paint too.
bool Painted(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 0;
}

// Whether any pixel of rows [top, bottom) is painted.
bool RowsPainted(const QImage& image, int top, int bottom)
{
    // Rows are cut to the image, so a band may reach past it; pixel must not be asked outside.
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Painted(image, x, y))
                return true;
        }
    }
    return false;
}

// The fill stays transparent and no square is forced, so an outline can be told from an area.
template <typename Kind> std::unique_ptr<Shape> Make(QPoint start, QPoint end, int width = 3)
{
    auto shape = std::make_unique<Kind>();
    shape->SetStyle(QColor(236, 38, 41), Qt::transparent, width);
    shape->SetPoints(start, end, false);
    return shape;
}

} // namespace

// Shapes painting themselves: the mapping of board units onto the page
// picture's pixels, what each kind draws (and what a stroke marker does
// not), the text's size and lines, the highlight, and the bounds a peer's
// widths and sizes are held within.
class TestShapeDraw : public QObject
{
    Q_OBJECT

private slots:
    void mapToBoard_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("mapped");
        QTest::newRow("far corner") << QSize(400, 300) << QPoint(799, 599) << QPoint(399, 299);
        // 1 * 400 / 800 is 0.5 and loses its fraction, where rounding would give 1.
        QTest::newRow("one unit cuts to nothing")
            << QSize(400, 300) << QPoint(1, 1) << QPoint(0, 0);
        // -0.5 becomes 0; rounding down would give -1.
        QTest::newRow("negative cuts toward zero")
            << QSize(400, 300) << QPoint(-1, -1) << QPoint(0, 0);
        QTest::newRow("larger board") << QSize(1000, 750) << QPoint(400, 300) << QPoint(500, 375);
        QTest::newRow("no page picture: units are pixels")
            << QSize() << QPoint(123, 45) << QPoint(123, 45);
    }

    void mapToBoard()
    {
        QFETCH(QSize, pixels);
        QFETCH(QPoint, point);
        QFETCH(QPoint, mapped);
        QCOMPARE(Shape::MapToBoard(point, pixels), mapped);
    }

    void eachKindDrawsItsFigure()
    {
        // At a width of 30 a stray dot at the origin could hardly be missed.
        QVERIFY(!RowsPainted(Drawn(*Make<Pen>({ 0, 0 }, { 0, 0 }, 30)), 0, 600)); // a marker
        QVERIFY(Painted(Drawn(*Make<Pen>({ 0, 0 }, { 0, 1 })), 1, 1));
        QVERIFY(Painted(Drawn(*Make<Line>({ 10, 10 }, { 200, 10 })), 100, 10));
        const QImage rect = Drawn(*Make<Rectangel>({ 300, 200 }, { 100, 100 })); // up-left drag
        QVERIFY(Painted(rect, 200, 100));
        QVERIFY(Painted(rect, 100, 150));
        QVERIFY(!Painted(rect, 200, 150)); // the fill is transparent
        const QImage erased = Drawn(*Make<Eraser>({ 10, 50 }, { 100, 50 }));
        // A QColor built from a QRgb drops the alpha. A pixel left blank would read as black, so
        // white proves the stroke was drawn.
        QCOMPARE(QColor(erased.pixel(50, 50)), QColor(Qt::white));
    }

    void textSizeFollowsThePageHeight_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("pixelSize");
        // 18 * 450 / 600 is 13.5, cut to 13.
        QTest::newRow("18 on 450 pixels") << QSize(600, 450) << 18 << 13;
        QTest::newRow("18 on the full page") << QSize(800, 600) << 18 << 18;
        QTest::newRow("a peer's huge size is bounded") << QSize(800, 600) << 100000 << 120;
        QTest::newRow("a peer's negative size is bounded") << QSize(800, 600) << -7 << 1;
    }

    void textSizeFollowsThePageHeight()
    {
        QFETCH(QSize, pixels);
        QFETCH(int, fontSize);
        QFETCH(int, pixelSize);
        Text text;
        text.SetText(QStringLiteral("abc"));
        text.SetFontSize(fontSize);
        QImage image = Blank();
        QPainter painter(&image);
        text.Draw(&painter, BoardCanvas { pixels, 1.0, false });
        // Draw has to leave its font set on the painter for this to hold.
        QCOMPARE(painter.font().pixelSize(), pixelSize);
    }

    // Three lines whose second is empty and a final line feed: the empty
    // line keeps its place, the final feed opens none.
    void textLinesAndBaselines()
    {
        Text text;
        text.SetStyle(Qt::black, Qt::transparent, 3);
        text.SetFontSize(30);
        text.SetPoints({ 20, 100 }, { 20, 100 }, false);
        text.SetText(QStringLiteral("HHHH\n\nHHHH\n"));
        QImage image = Blank();
        QPainter painter(&image);
        text.Draw(&painter, kBoardSized);
        const QFontMetrics metrics = painter.fontMetrics();
        painter.end();
        const int line = metrics.ascent() + metrics.descent();
        QVERIFY(RowsPainted(image, 100, 100 + line));
        // Lines are ascent + descent high with no leading, counted from y = 100. Two pixels at
        // both ends leave room for the edges of neighbouring glyphs.
        QVERIFY(!RowsPainted(image, 100 + line + 2, 100 + 2 * line - 2));
        QVERIFY(RowsPainted(image, 100 + 2 * line, 100 + 3 * line));
        QVERIFY(!RowsPainted(image, 100 + 3 * line, 600));
    }

    void highlightAndRestore()
    {
        auto shape = Make<Line>({ 0, 0 }, { 5, 5 });
        QCOMPARE(shape->GetSavedPenColor(), Shape::kNothingSaved);
        QVERIFY(!shape->Restore()); // nothing saved
        shape->Highlight();
        QCOMPARE(shape->GetPenColor(), QColor(255, 9, 255));
        QCOMPARE(shape->GetSavedPenColor(), QColor(236, 38, 41));
        // Restore reports whether there was a colour to bring back, and uses it up: a second call
        // returns false.
        QVERIFY(shape->Restore());
        QCOMPARE(shape->GetPenColor(), QColor(236, 38, 41));
        QVERIFY(!shape->Restore()); // already its own colour
        // Highlighting twice keeps the own colour to come back to.
        shape->Highlight();
        QVERIFY(shape->Restore());
        QCOMPARE(shape->GetPenColor(), QColor(236, 38, 41));
    }

    // A peer's width of 100,000 would cover the page.
    void aPeersLineWidthIsBounded()
    {
        const QImage image = Drawn(*Make<Line>({ 0, 300 }, { 800, 300 }, 100000));
        QVERIFY(Painted(image, 400, 300));
        // The line runs along y = 300, so paint at 281 and none at 260 put half the bounded width
        // between 19 and 40 pixels.
        QVERIFY(Painted(image, 400, 300 - 19));
        QVERIFY(!Painted(image, 400, 300 - 40));
    }
};

NVCLASS_TEST_MAIN(TestShapeDraw)
#include "tst_shapedraw.moc"
