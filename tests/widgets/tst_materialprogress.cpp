/*
 * Checks a linear and a circular loading indicator by painting them off screen and reading single
 * pixels, and by reading the state of their animations. The tests reach each widget's delegate and
 * animations with findChild, set the delegate's offset or angle directly, then grab the widget and
 * compare colours at chosen points. Expected positions follow from the fixed sizes, 309 by 40 for
 * the bar and 44 by 44 for the ring, so a changed size means new numbers in the tables. Timing
 * tests run the real animations and wait in the event loop.
 */
#include "TestEnv.h"

#include "widgets/QtMaterialCircularProgress.h"
#include "widgets/QtMaterialCircularProgressDelegate.h"
#include "widgets/QtMaterialProgress.h"
#include "widgets/QtMaterialProgressDelegate.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cmath>

namespace {

const QColor kTrack(0xe0, 0xe0, 0xe0);
const QColor kProgress(0x00, 0xbc, 0xd4);
const QColor kWhite(255, 255, 255);

// The white window colour makes unpainted pixels known, and RGB32 drops alpha so that pixels
// compare as plain colours. The tests use widget coordinates as pixel coordinates, which holds
// only at a device pixel ratio of 1.
QImage Grab(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, kWhite);
    widget.setPalette(palette);
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The linear bar with its sweep frozen, so that each paint shows a chosen
// offset.
struct FrozenBar
{
    // The sweep has to stop before a test sets an offset, or its next tick would overwrite the
    // chosen value.
    FrozenBar()
    {
        bar.resize(309, 40);
        bar.findChild<QPropertyAnimation*>()->stop();
        delegate = bar.findChild<QtMaterialProgressDelegate*>();
    }

    QtMaterialProgress bar;
    // Owned by the bar as its child, so it is valid only as long as this object.
    QtMaterialProgressDelegate* delegate;
};

// The match with white is exact, so a faint antialiased edge pixel counts as coloured too. Probes
// therefore keep clear of edges.
bool Colored(QRgb pixel)
{
    return QColor(pixel) != QColor(kWhite);
}

} // namespace

// The two loading indicators: colours, what a given offset, value or span
// paints, and the circular cycle of animation steps.
class TestMaterialProgress : public QObject
{
    Q_OBJECT

private slots:
    void linearBarDefaultsAndItsSweep()
    {
        QtMaterialProgress bar;
        QCOMPARE(bar.mode(), int(QtMaterialProgress::RunningMode));
        QCOMPARE(bar.progressColor(), kProgress);
        QCOMPARE(bar.backgroundColor(), kTrack);
        auto* sweep = bar.findChild<QPropertyAnimation*>();
        QCOMPARE(sweep->state(), QAbstractAnimation::Running);
        QCOMPARE(sweep->duration(), 1000);
        QCOMPARE(sweep->loopCount(), -1);
        auto* delegate = bar.findChild<QtMaterialProgressDelegate*>();
        // The offset moves only while the event loop runs, which this macro does as it polls.
        QTRY_VERIFY(delegate->offset() > 0);
    }

    // Setting one colour switches the theme colours off, yet the colour not set still reads as the
    // theme's. Switching them on again brings the theme's colour back in place of the grey.
    void ownColors()
    {
        QtMaterialProgress bar;
        QVERIFY(bar.setProperty("backgroundColor", QColor(Qt::gray)));
        QVERIFY(!bar.themeColorsUsed());
        QCOMPARE(bar.backgroundColor(), QColor(Qt::gray));
        QCOMPARE(bar.progressColor(), kProgress);
        bar.setProgressColor(QColor(QStringLiteral("#fc3216")));
        QCOMPARE(bar.property("progressColor").value<QColor>(), QColor(QStringLiteral("#fc3216")));
        bar.setThemeColorsUsed(true);
        QCOMPARE(bar.backgroundColor(), kTrack);
    }

    // Along the track's middle line: the segment covers [x, x + W) with
    // x = int(offset * 2W - W).
    void runningSegment_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("firstColored");
        QTest::addColumn<int>("endColored");
        QTest::newRow("before the track") << 0.0 << 0 << 0;
        // x = int(0.25 * 618 - 309) = int(-154.5) = -154, as the cast truncates towards zero, so
        // the segment ends at -154 + 309 = 155. At 0.75 it starts at int(154.5) = 154 and the
        // track's end cuts it off at 309.
        QTest::newRow("quarter") << 0.25 << 0 << 155;
        QTest::newRow("whole track") << 0.5 << 0 << 309;
        QTest::newRow("three quarters") << 0.75 << 154 << 309;
        QTest::newRow("past the track") << 1.0 << 309 << 309;
    }

    void runningSegment()
    {
        QFETCH(qreal, offset);
        QFETCH(int, firstColored);
        QFETCH(int, endColored);
        FrozenBar frozen;
        frozen.delegate->setOffset(offset);
        const QImage shown = Grab(frozen.bar);
        // 153 to 156 straddle both inner edges to the pixel: 154 is the last coloured one at a
        // quarter and the first at three quarters. 2 and 306 stay off the rounded ends.
        for (int x : { 2, 100, 153, 154, 155, 156, 250, 306 }) {
            const QColor expected = x >= firstColored && x < endColored ? kProgress : kTrack;
            QVERIFY2(QColor(shown.pixel(x, 20)) == expected,
                qPrintable(
                    QStringLiteral("x %1: %2").arg(x).arg(QColor(shown.pixel(x, 20)).name())));
        }
    }

    // The track is 6 pixels high across the middle; nothing else is drawn.
    void trackShape()
    {
        FrozenBar frozen;
        frozen.bar.setTextVisible(true);
        // Half the range would fill up to about x 154, so finding the track's colour at x 150
        // shows that the running mode ignores the value.
        frozen.bar.setValue(50);
        const QImage shown = Grab(frozen.bar);
        QCOMPARE(QColor(shown.pixel(150, 17)), kTrack);
        QCOMPARE(QColor(shown.pixel(150, 22)), kTrack);
        for (int y : { 0, 10, 15, 24, 30, 39 })
            QCOMPARE(QColor(shown.pixel(150, y)), kWhite);
        // Rounded ends.
        QVERIFY(QColor(shown.pixel(0, 17)) != kTrack);
        QVERIFY(QColor(shown.pixel(308, 22)) != kTrack);
    }

    // The fill in the value mode, with malformed ranges drawing no fill.
    void valueFill_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("fill");
        // 24 / 100 * 309 = 74.16, cut to 74. The negative range below gives (0 + 50) / 100 * 309 =
        // 154.5, cut to 154.
        QTest::newRow("lobby value") << 0 << 100 << 24 << 74;
        QTest::newRow("empty") << 0 << 100 << 0 << 0;
        QTest::newRow("full") << 0 << 100 << 100 << 309;
        QTest::newRow("negative range") << -50 << 50 << 0 << 154;
        // 500 is not clamped to 100, which would fill the whole track.
        QTest::newRow("value above the range is refused") << 0 << 100 << 500 << 0;
        // Maximum less minimum is 0 here, so the fill cannot be had by dividing by it.
        QTest::newRow("empty range") << 7 << 7 << 7 << 0;
        // The span is 4294967294, more than an int holds, so the width has to be computed in a
        // wider type.
        QTest::newRow("huge range") << -2147483647 << 2147483647 << 2147483647 << 309;
    }

    void valueFill()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(int, fill);
        FrozenBar frozen;
        frozen.bar.setMode(0);
        // The range goes before the value, because a value outside the range in force is refused.
        frozen.bar.setRange(minimum, maximum);
        frozen.bar.setValue(value);
        const QImage shown = Grab(frozen.bar);
        // Probes clear of the rounded ends.
        if (fill > 0)
            QCOMPARE(QColor(shown.pixel(qBound(3, fill - 1, 305), 20)), kProgress);
        // For a fill of 74 the check above reads x 73 and this one x 74, which pins the edge
        // exactly. A full bar has no track left to probe.
        if (fill < 309)
            QCOMPARE(QColor(shown.pixel(qBound(3, fill, 305), 20)), kTrack);
    }

    // Disabled: the track alone, in black at alpha 66 over the background.
    void disabledBarShowsTheTrackOnly()
    {
        FrozenBar frozen;
        // At this offset the segment would cover the whole track, so a segment still drawn when
        // disabled would show at each probe.
        frozen.delegate->setOffset(0.5);
        frozen.bar.setEnabled(false);
        const QImage shown = Grab(frozen.bar);
        const QColor grey(255 - 66, 255 - 66, 255 - 66);
        for (int x : { 3, 150, 305 }) {
            const QColor pixel(shown.pixel(x, 20));
            QVERIFY2(qAbs(pixel.red() - grey.red()) <= 1 && pixel.red() == pixel.blue(),
                qPrintable(pixel.name()));
        }
    }

    void circularDefaults()
    {
        QtMaterialCircularProgress ring;
        QCOMPARE(ring.lineWidth(), 0);
        QCOMPARE(ring.loadingAngle(), 0);
        QCOMPARE(ring.findChild<QParallelAnimationGroup*>()->state(), QAbstractAnimation::Stopped);
        // Has to be announced before the call that logs it; the test also fails if the warning
        // does not come.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("negative line width")));
        ring.setLineWidth(-2);
        QCOMPARE(ring.lineWidth(), 0);
    }

    // The arc starts at 12 o'clock and runs clockwise over the span.
    void arcCoversTheSpan_data()
    {
        QTest::addColumn<int>("span");
        QTest::newRow("none") << 0;
        QTest::newRow("quarter") << 90;
        QTest::newRow("half") << 180;
        QTest::newRow("three quarters") << 270;
    }

    void arcCoversTheSpan()
    {
        QFETCH(int, span);
        QtMaterialCircularProgress ring;
        ring.resize(44, 44);
        ring.setLineWidth(4);
        // The group is not running, so nothing overwrites the angle before the grab.
        ring.findChild<QtMaterialCircularProgressDelegate*>()->setProgress(span);
        const QImage shown = Grab(ring);
        QCOMPARE(ring.loadingAngle(), span);
        // Points on the arc's circle (centre 21.5, radius 17.5) every 45
        // degrees clockwise from the top, away from the round caps.
        for (int degrees = 15; degrees < 360; degrees += 45) {
            const double angle = degrees * M_PI / 180;
            // Sine goes right and cosine is subtracted because y grows downwards, which makes the
            // angle run clockwise from the top. A span of 90 colours the samples at 15 and 60
            // degrees but not the one at 105.
            const QPoint point(
                qRound(21.5 + 17.5 * std::sin(angle)), qRound(21.5 - 17.5 * std::cos(angle)));
            QVERIFY2(Colored(shown.pixel(point)) == (degrees < span),
                qPrintable(QStringLiteral("%1 degrees").arg(degrees)));
        }
        QVERIFY(!Colored(shown.pixel(22, 22)));
    }

    // From start: 1 -> 180 in 500 ms, then 180 -> 90 (250), 90 -> 270
    // (500), 270 -> 120 (480), 120 -> 180 (200), and round again. Each step
    // starts where the last one ended.
    void circularCycle()
    {
        QtMaterialCircularProgress ring;
        auto* step = ring.findChild<QPropertyAnimation*>();
        // One animation object serves all the steps and gets new values whenever it finishes, so a
        // single spy sees the whole cycle.
        QSignalSpy finished(step, &QPropertyAnimation::finished);
        QCOMPARE(step->startValue().toInt(), 1);
        QCOMPARE(step->endValue().toInt(), 180);
        QCOMPARE(step->duration(), 500);
        QCOMPARE(step->easingCurve().type(), QEasingCurve::InOutQuad);
        ring.startAnimation();
        // The fifth entry repeats the first: after 120 -> 180 the cycle goes on with 180 -> 90,
        // and the opening step from 1 is not played again.
        const int ends[] = { 90, 270, 120, 180, 90 };
        const int durations[] = { 250, 500, 480, 200, 250 };
        int start = 180;
        for (int i = 0; i < 5; ++i) {
            // When the wait returns, the next step's values must already be set, so the first pass
            // reads 180 -> 90 in 250 ms.
            QVERIFY(finished.wait(2000));
            QCOMPARE(step->startValue().toInt(), start);
            QCOMPARE(step->endValue().toInt(), ends[i]);
            QCOMPARE(step->duration(), durations[i]);
            start = ends[i];
        }
    }

    // Stop clears the arc at once; start plays the step set last from its
    // start value.
    void stopClearsAndStartResumes()
    {
        QtMaterialCircularProgress ring;
        ring.resize(44, 44);
        ring.setLineWidth(2);
        auto* group = ring.findChild<QParallelAnimationGroup*>();
        auto* step = ring.findChild<QPropertyAnimation*>();
        auto* delegate = ring.findChild<QtMaterialCircularProgressDelegate*>();
        ring.startAnimation();
        QVERIFY(QSignalSpy(step, &QPropertyAnimation::finished).wait(2000));
        // The opening step ends at 180, so an angle below 170 means that the second step is under
        // way and stop interrupts it halfway.
        QTRY_VERIFY(delegate->progress() < 170);

        ring.stopAnimation();
        QCOMPARE(group->state(), QAbstractAnimation::Stopped);
        QCOMPARE(delegate->progress(), 0);
        const QImage stopped = Grab(ring);
        for (int y = 0; y < 44; ++y) {
            for (int x = 0; x < 44; ++x)
                QVERIFY(!Colored(stopped.pixel(x, y)));
        }

        ring.startAnimation();
        QCOMPARE(group->state(), QAbstractAnimation::Running);
        QCOMPARE(step->startValue().toInt(), 180);
        QCOMPARE(step->endValue().toInt(), 90);
        // Stop left the angle at 0, so a value above 90 can only come from the resumed step
        // playing down from 180.
        QTRY_VERIFY(delegate->progress() > 90);
    }
};

NVCLASS_TEST_MAIN(TestMaterialProgress)
#include "tst_materialprogress.moc"
