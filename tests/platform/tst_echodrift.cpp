// How fast the echo drifts against the hand-over, from lags that are each
// off by some milliseconds and now and then by a syllable.

#include "platform/janus/EchoDrift.h"

#include <QTest>

#include <cstdint>

namespace {

constexpr qint64 kSecond = 1000000000;

// A lag found each second for `seconds` seconds on an echo drifting
// `perNs`: off by up to `wander` ns either way, and every `strayEvery`th
// a syllable (150 ms) later than the echo.
void Feed(
    EchoDrift& drift, int seconds, double perNs, qint64 wander, int strayEvery, qint64 from = 0)
{
    std::uint32_t seed = 17;
    for (int s = 0; s < seconds; ++s) {
        seed = seed * 1664525u + 1013904223u;
        const qint64 at = from + s * kSecond;
        const qint64 off = wander ? qint64(seed >> 4) % (2 * wander + 1) - wander : 0;
        const qint64 stray = strayEvery && s % strayEvery == 0 ? 150000000 : 0;
        drift.Found(at, 20000000 + qint64(perNs * double(at)) + off + stray);
    }
}

} // namespace

class tst_EchoDrift : public QObject
{
    Q_OBJECT

private slots:
    void theDriftIsFoundThroughWanderAndStrays_data();
    void theDriftIsFoundThroughWanderAndStrays();
    void tooFewOrTooCloseLagsTellNothing();
    void aRestartKeepsTheDriftFound();
    void aJumpTakesBackWhatItTilted();
};

void tst_EchoDrift::theDriftIsFoundThroughWanderAndStrays_data()
{
    QTest::addColumn<double>("perNs");
    QTest::addColumn<qint64>("wander");
    QTest::addColumn<int>("strayEvery");
    QTest::addColumn<double>("found");
    QTest::newRow("200 ppm, exact") << 200e-6 << qint64(0) << 0 << 200e-6;
    QTest::newRow("200 ppm later, wandering 5 ms") << 200e-6 << qint64(5000000) << 0 << 200e-6;
    QTest::newRow("200 ppm earlier, wandering 5 ms") << -200e-6 << qint64(5000000) << 0 << -200e-6;
    QTest::newRow("60 ppm, a syllable off every fifth") << 60e-6 << qint64(3000000) << 5 << 60e-6;
    QTest::newRow("none, wandering 10 ms") << 0.0 << qint64(10000000) << 0 << 0.0;
    QTest::newRow("a 1 % drift is no device's") << 0.01 << qint64(0) << 0 << 0.001;
}

// Over two minutes, within 20 parts per million: some 2 ms a minute, well
// within the canceller's reach between the steps that mend the rest.
void tst_EchoDrift::theDriftIsFoundThroughWanderAndStrays()
{
    QFETCH(double, perNs);
    QFETCH(qint64, wander);
    QFETCH(int, strayEvery);
    QFETCH(double, found);
    EchoDrift drift;
    Feed(drift, 120, perNs, wander, strayEvery);
    QVERIFY(drift.Known());
    QVERIFY2(
        qAbs(drift.PerNs() - found) <= 20e-6, qPrintable(QString::number(drift.PerNs() * 1e6)));
}

void tst_EchoDrift::tooFewOrTooCloseLagsTellNothing()
{
    EchoDrift fewOverLong;
    for (int s = 0; s < 10; ++s)
        fewOverLong.Found(s * 10 * kSecond, s * 1000000);
    QVERIFY(!fewOverLong.Known());
    EchoDrift manyOverShort;
    Feed(manyOverShort, 50, 200e-6, 0, 0);
    QVERIFY(!manyOverShort.Known());
    QCOMPARE(manyOverShort.PerNs(), 0.0);
}

// The microphone skipped: the lags after it lie elsewhere, and are not
// fitted together with those before; the drift found meanwhile holds.
void tst_EchoDrift::aRestartKeepsTheDriftFound()
{
    EchoDrift drift;
    Feed(drift, 120, 200e-6, 0, 0);
    drift.Restart();
    Feed(drift, 30, 200e-6, 0, 0, 200 * kSecond);
    drift.Found(230 * kSecond, -500000000);
    QVERIFY(drift.Known());
    QVERIFY(qAbs(drift.PerNs() - 200e-6) <= 1e-6);
    Feed(drift, 120, -100e-6, 0, 0, 300 * kSecond);
    QVERIFY(qAbs(drift.PerNs() + 100e-6) <= 20e-6);
}

// The echo jumped 20 ms (the sink caught up with its stamps): the few lags
// found after it tilt the line until the hand-over's step, and the drift
// drawn meanwhile would run the hand-over off. The step takes the drift
// back to what was found before them.
void tst_EchoDrift::aJumpTakesBackWhatItTilted()
{
    EchoDrift drift;
    Feed(drift, 60, 200e-6, 8000000, 0);
    const double before = drift.PerNs();
    for (int s = 60; s < 65; ++s)
        drift.Found(s * kSecond, 20000000 + qint64(200e-6 * double(s * kSecond)) + 20000000);
    QVERIFY2(
        qAbs(drift.PerNs() - before) > 20e-6, qPrintable(QString::number(drift.PerNs() * 1e6)));
    drift.Jumped();
    QCOMPARE(drift.PerNs(), before);
}

QTEST_GUILESS_MAIN(tst_EchoDrift)
#include "tst_echodrift.moc"
