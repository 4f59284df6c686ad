/*
 * Checks QMeter by the pixels it paints and by the numbers its getters give back. Paint renders
 * the meter to an image and Tick reads one pixel in the middle of a 6-pixel cell, so the width a
 * test chooses decides how many ticks it may look at. The data-driven tests feed in a value and
 * compare either the colours or the clamped number; the others set bounds or colours directly.
 * Each test builds its own meters, so no state passes between them.
 */
#include "TestEnv.h"

#include "widgets/QMeter.h"

#include <QSignalSpy>

namespace {

const QColor kGreen(55, 215, 145);
const QColor kGrey(0xdc, 0xdc, 0xdc);
const QColor kStrip(0xf7, 0xf7, 0xf7);

// The colour at the middle of tick k (x = 6k + 3) and between ticks.
QColor Tick(const QImage& image, int k)
{
    return image.pixelColor(6 * k + 3, image.height() / 2);
}

QImage Paint(QMeter& meter)
{
    // One fixed format without alpha lets pixels match the opaque colours above and lets two grabs
    // be compared as whole images.
    return meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The level meter's painting: green ticks up to the value, grey beyond, the
// value clamped into its range, and the range's swaps.
class TestQMeter : public QObject
{
    Q_OBJECT

private slots:
    void ticksAreGreenUpToTheValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("greenTicks"); // ticks 0 .. greenTicks - 1 show green
        // On 200 pixels a value of 50 covers 100, or 16.7 cells. Only whole cells turn green, so
        // tick 16 stays grey although its middle, x = 99, lies below 100.
        QTest::newRow("half: 16 green, the 17th grey") << 50.0 << 16;
        QTest::newRow("over the top shows full") << 150.0 << 33;
        QTest::newRow("below the bottom shows none") << -5.0 << 0;
        QTest::newRow("a sliver: the first tick painted over grey") << 0.5 << 0;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("exactly three cells") << 9.0 << 3;
    }

    void ticksAreGreenUpToTheValue()
    {
        QFETCH(double, value);
        QFETCH(int, greenTicks);
        QMeter meter;
        meter.resize(200, 20);
        meter.setValue(value);
        const QImage image = Paint(meter);
        // 200 / 6 leaves 33 whole cells; tick 33 would be read at x = 201, outside the image.
        for (int k = 0; k < 33; ++k)
            QCOMPARE(Tick(image, k), k < greenTicks ? kGreen : kGrey);
        QCOMPARE(image.pixelColor(0, 10), kStrip);
        QCOMPARE(image.pixelColor(6, 10), kStrip);
    }

    void theValueIsClampedIntoTheRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("shown");
        QTest::newRow("inside") << 42.5 << 42.5;
        QTest::newRow("above") << 150.0 << 100.0;
        QTest::newRow("below") << -5.0 << 0.0;
    }

    void theValueIsClampedIntoTheRange()
    {
        QFETCH(double, value);
        QFETCH(double, shown);
        QMeter meter;
        meter.setValue(value);
        QCOMPARE(meter.value(), shown);
        QCOMPARE(meter.property("leftValue").toDouble(), shown);
    }

    void aBoundPastTheOtherSwapsThemAndLeavesTheValue()
    {
        QMeter meter;
        meter.setValue(80);
        meter.setMinValue(120);
        QCOMPARE(meter.minValue(), 100.0);
        QCOMPARE(meter.maxValue(), 120.0);
        // 80 now lies below the new minimum of 100: moving a bound does not clamp the value again.
        QCOMPARE(meter.value(), 80.0);
        QMeter other;
        other.setMaxValue(-1);
        QCOMPARE(other.minValue(), -1.0);
        QCOMPARE(other.maxValue(), 0.0);
    }

    void colourPropertiesChangeNothingOnScreen()
    {
        QMeter meter;
        meter.resize(120, 12);
        // 40 percent of 120 pixels is 48, so 8 ticks are green and 12 grey, and a change to either
        // colour would show.
        meter.setValue(40);
        const QImage before = Paint(meter);
        meter.setProperty("colorBg", QColor(Qt::blue));
        meter.setColorValue(Qt::black);
        meter.setColorLow(Qt::yellow);
        meter.setColorHigh(Qt::magenta);
        meter.setValueDim(3);
        QCOMPARE(meter.colorBg(), QColor(Qt::blue));
        QCOMPARE(meter.valueDim(), 3);
        QCOMPARE(Paint(meter), before);
        QCOMPARE(meter.minimumSizeHint(), QSize(50, 10));
    }

    void anEmptyRangeDrawsAllGrey()
    {
        QMeter meter;
        meter.resize(60, 10);
        meter.setMaxValue(0);
        meter.setValue(0);
        const QImage image = Paint(meter);
        for (int k = 0; k < 10; ++k)
            QCOMPARE(Tick(image, k), kGrey);
    }
};

NVCLASS_TEST_MAIN(TestQMeter)
#include "tst_qmeter.moc"
