/*
 * Tests RoundProgressBar from its numbers to its pixels: the range and clamping, the label text
 * and arc angle worked out from them, and the painted ring. The painting tests grab the bar into
 * an image and sample single points. For the arc ring, RingPixel turns an angle into such a point,
 * which holds only for a bar set up by StyleAsUploadRing, so the two have to change together. Near
 * then compares the pixel with a tolerance.
 */
#include "TestEnv.h"

#include "widgets/RoundProgressBar.h"

#include <QImage>
#include <QTest>

#include <cmath>

namespace {

// The ring as the page thumbnails configure it, on a white ground.
void StyleAsUploadRing(RoundProgressBar& bar)
{
    // RingPixel's centre and radius assume this size; another one would put the sampled points off
    // the ring.
    bar.resize(60, 60);
    bar.setDecimalPlaces(0);
    bar.setShape(RoundProgressBar::ShapeArc);
    bar.setOutlineWidth(9);
    bar.setProgressWidth(6);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, Qt::white);
    bar.setPalette(palette);
}

// The pixel on the ring's centre line at `degrees` (clockwise from twelve
// o'clock) of a 60 x 60 arc ring.
QRgb RingPixel(const QImage& image, double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    const double radius = (49 - 0) / 2.0; // track ellipse (5.5, 5.5, 49, 49)
    // Image y grows downwards, hence the minus before the cosine: 0 degrees gives (30, 5.5) at the
    // top and 90 degrees gives (54.5, 30) on the right.
    const QPointF at(30 + radius * std::sin(radians), 30 - radius * std::cos(radians));
    return image.pixel(at.toPoint());
}

bool Near(QRgb pixel, const QColor& color)
{
    // A margin of 40 a channel leaves room for smoothed edges, yet cannot confuse the ring's two
    // colours: their green parts, 98 and 208, are 110 apart.
    return std::abs(qRed(pixel) - color.red()) < 40 && std::abs(qGreen(pixel) - color.green()) < 40
        && std::abs(qBlue(pixel) - color.blue()) < 40;
}

} // namespace

// The circular progress bar: its range and value rules, its label and the
// arc it paints for its range.
class TestRoundProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void theRangeIsOrderedAndTheValueKeptInIt()
    {
        RoundProgressBar bar;
        QCOMPARE(bar.labelText(bar.value()), QStringLiteral("0.0%"));
        bar.setRange(100, 0);
        QCOMPARE(bar.minimum(), 0.0);
        QCOMPARE(bar.maximum(), 100.0);
        bar.setValue(80);
        // Narrowing the range pulls the value along, from 80 down to the new maximum of 50.
        bar.setRange(0, 50);
        QCOMPARE(bar.value(), 50.0);
        bar.setValue(-5);
        QCOMPARE(bar.value(), 0.0);
        bar.setValue(150);
        QCOMPARE(bar.value(), 50.0);
        bar.setMinimum(70); // above the maximum: the two swap
        QCOMPARE(bar.minimum(), 50.0);
        QCOMPARE(bar.maximum(), 70.0);
        QCOMPARE(bar.value(), 50.0);
    }

    void theLabelFillsItsPlaceholders_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("label");
        QTest::newRow("percent") << 0.0 << 100.0 << 30.0 << "%p%" << 0 << "30%";
        // The share counts from the minimum: (15 - 10) / (20 - 10) is 50 percent, where 15 / 20
        // would read 75.
        QTest::newRow("percent of an offset range")
            << 10.0 << 20.0 << 15.0 << "%p%" << 1 << "50.0%";
        // For 0..100 the %m reads 101.0, one more than the maximum, with the same number of
        // decimals as %v.
        QTest::newRow("value and count") << 0.0 << 100.0 << 25.0 << "%v/%m" << 1 << "25.0/101.0";
        // -1 leaves the default of one decimal in force, hence 25.0 and not 25.
        QTest::newRow("negative decimals are ignored")
            << 0.0 << 100.0 << 25.0 << "%v" << -1 << "25.0";
        QTest::newRow("an empty range reads as nothing done")
            << 40.0 << 40.0 << 40.0 << "%p%" << 0 << "0%";
        QTest::newRow("no template") << 0.0 << 100.0 << 25.0 << "" << 1 << "";
    }

    void theLabelFillsItsPlaceholders()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(int, decimals);
        QFETCH(QString, label);
        RoundProgressBar bar;
        // The range goes in first because setValue clamps against the range in force at that
        // moment.
        bar.setRange(minimum, maximum);
        bar.setValue(value);
        bar.setDecimalPlaces(decimals);
        // An empty template in the table stands for a call to clearLabelFormat, not for setting an
        // empty string.
        if (format.isEmpty())
            bar.clearLabelFormat();
        else
            bar.setLabelFormat(format);
        QCOMPARE(bar.labelText(bar.value()), label);
    }

    // The filled arc is the value's share of the range, wherever the range
    // starts; an empty range fills nothing (and divides by nothing).
    void theArcIsTheShareOfTheRange_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("degrees");
        // 30 / 100 of 360 degrees is 108.
        QTest::newRow("30 of 0..100") << 0.0 << 100.0 << 30.0 << 108.0;
        QTest::newRow("15 of 10..20") << 10.0 << 20.0 << 15.0 << 180.0;
        QTest::newRow("full") << 10.0 << 20.0 << 20.0 << 360.0;
        QTest::newRow("empty range") << 5.0 << 5.0 << 5.0 << 0.0;
    }

    void theArcIsTheShareOfTheRange()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, value);
        QFETCH(double, degrees);
        RoundProgressBar bar;
        bar.setRange(minimum, maximum);
        bar.setValue(value);
        QCOMPARE(bar.ArcDegrees(bar.value()), degrees);
        QVERIFY(std::isfinite(bar.ArcDegrees(bar.value())));
    }

    // 30 in 0..100: the arc covers the first 108 degrees clockwise from
    // twelve o'clock in the progress colour; the rest of the ring is the
    // track's colour.
    void theRingPaintsItsArc()
    {
        RoundProgressBar bar;
        StyleAsUploadRing(bar);
        bar.setValue(30);
        const QImage image = bar.grab().toImage();
        const QColor progress(QStringLiteral("#ff6267"));
        const QColor track(QStringLiteral("#ffd0d1"));
        // The samples keep 10 degrees, about 4 pixels, from the arc's ends at 0 and 108, where a
        // smoothed edge or the rounding to a whole pixel could give the other colour.
        for (double degrees : { 10.0, 54.0, 98.0 })
            QVERIFY2(
                Near(RingPixel(image, degrees), progress), qPrintable(QString::number(degrees)));
        for (double degrees : { 130.0, 200.0, 300.0, 350.0 })
            QVERIFY2(Near(RingPixel(image, degrees), track), qPrintable(QString::number(degrees)));
    }

    void theRingOfAnOffsetRangeFollowsTheShare()
    {
        RoundProgressBar bar;
        StyleAsUploadRing(bar);
        // (80 - 50) / 100 is 30 percent, so the arc ends at 108 degrees again. Taken as a plain 80
        // percent it would reach 288 and colour the sample at 200.
        bar.setRange(50, 150);
        bar.setValue(80); // 30 percent
        const QImage image = bar.grab().toImage();
        QVERIFY(Near(RingPixel(image, 54), QColor(QStringLiteral("#ff6267"))));
        QVERIFY(Near(RingPixel(image, 200), QColor(QStringLiteral("#ffd0d1"))));
    }

    void aWideWidgetPaintsASquareInItsCorner()
    {
        RoundProgressBar bar;
        bar.setShape(RoundProgressBar::ShapeRing);
        // The circle takes the 40 x 40 square at the left. Centred in the widget it would begin at
        // x = 20 and miss the first sample; stretched to the full 80 it would cover the second.
        bar.resize(80, 40);
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, Qt::white);
        // Both roles are blue so that the sample inside the circle reads blue whichever of them
        // paints there.
        palette.setColor(QPalette::Base, Qt::blue);
        palette.setColor(QPalette::AlternateBase, Qt::blue);
        bar.setPalette(palette);
        bar.setAttribute(Qt::WA_NoSystemBackground);
        const QImage image = bar.grab().toImage();
        QVERIFY(Near(image.pixel(10, 20), Qt::blue)); // inside the circle
        QVERIFY(!Near(image.pixel(60, 20), Qt::blue)); // right of it
    }
};

NVCLASS_TEST_MAIN(TestRoundProgressBar)
#include "tst_roundprogressbar.moc"
