// A device's sound kept on the pipeline's clock: the follower mends what
// the device drifts, and only that. A computer that keeps the device's
// thread waiting makes pieces come late; the sound sent must not follow
// such waits off its pitch. Played on a clock of the test's own, piece by
// piece, so that no verdict depends on the machine.

#include "platform/janus/ClockFollower.h"

#include <QTest>

#include <gst/check/gstharness.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kPieceFrames = kRate / 100;
constexpr char kCaps[] = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

// Seconds the follower is given to find the device's drift.
constexpr size_t kSettleSeconds = 10;

// How late the device's thread hands each piece over: the same for a half
// second at a time, drawn afresh for the next, from a fixed seed, and a
// whole second every `holdEvery` half seconds. A busy computer's waits,
// which only ever delay.
class Waits
{
public:
    Waits(int mostMs, int holdEvery) : m_mostMs(mostMs), m_holdEvery(holdEvery) { }

    GstClockTime At(GstClockTime time)
    {
        const quint64 window = time / (GST_SECOND / 2);
        while (m_windows.size() <= window) {
            m_seed = m_seed * 1664525u + 1013904223u;
            const bool hold = m_holdEvery > 0 && m_windows.size() % quint64(m_holdEvery) == 1;
            m_windows.push_back(hold ? 1000 : (m_seed >> 8) % quint32(m_mostMs + 1));
        }
        return m_windows[window] * GST_MSECOND;
    }

private:
    int m_mostMs;
    int m_holdEvery;
    std::uint32_t m_seed = 7;
    std::vector<quint32> m_windows;
};

// What came out, second by second: how far each second's pieces were
// stretched (> 0) or squeezed, and how far ahead of the clock the end of
// the piece that came soonest lay.
struct Followed
{
    std::vector<double> stretch;
    std::vector<double> leadMs;
};

// `speed`: the device's clock against the pipeline's (1.03: 3 % fast).
Followed Follow(double speed, const Waits& given, int seconds)
{
    GstHarness* harness = gst_harness_new("identity");
    ClockFollower follower;
    GstPad* input = gst_element_get_static_pad(harness->element, "sink");
    follower.Attach(input);
    gst_object_unref(input);
    gst_harness_use_testclock(harness);
    gst_harness_set_src_caps_str(harness, kCaps);
    gst_element_set_base_time(harness->element, 0);
    GstTestClock* clock = gst_harness_get_testclock(harness);

    Waits waits = given;
    Followed followed;
    GstClockTime arrived = 0;
    quint64 framesIn = 0;
    quint64 framesOut = 0;
    double lead = -1e9;
    for (quint64 piece = 0;; ++piece) {
        const auto made = GstClockTime(double(piece + 1) * 10 * GST_MSECOND / speed);
        if (made > GstClockTime(seconds) * GST_SECOND)
            break;
        // Pieces come in order: one held back holds back those behind it.
        arrived = std::max(arrived, made + waits.At(made));
        gst_test_clock_set_time(clock, arrived);
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kPieceFrames * 2, nullptr);
        gst_buffer_memset(buffer, 0, 0, kPieceFrames * 2);
        gst_harness_push(harness, buffer);
        GstBuffer* out = gst_harness_pull(harness);
        framesIn += kPieceFrames;
        framesOut += gst_buffer_get_size(out) / 2;
        const GstClockTime end = GST_BUFFER_PTS(out) + GST_BUFFER_DURATION(out);
        gst_buffer_unref(out);
        lead = std::max(lead, (double(end) - double(arrived)) / GST_MSECOND);
        if (framesIn % kRate == 0) {
            followed.stretch.push_back(double(framesOut) / double(framesIn) - 1);
            followed.leadMs.push_back(lead);
            framesIn = framesOut = 0;
            lead = -1e9;
        }
    }
    gst_object_unref(clock);
    gst_harness_teardown(harness);
    return followed;
}

QString Describe(const std::vector<double>& values, double scale)
{
    QStringList out;
    for (double value : values)
        out << QString::number(value * scale, 'f', 1);
    return out.join(QLatin1Char(' '));
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

class tst_ClockFollower : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(gst_init_check(nullptr, nullptr, nullptr)); }
    void theSoundIsKeptOnTheClockAtItsPitch_data();
    void theSoundIsKeptOnTheClockAtItsPitch();
};

void tst_ClockFollower::theSoundIsKeptOnTheClockAtItsPitch_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("waitMs"); // the most a piece is kept waiting
    QTest::addColumn<int>("holdEvery"); // a second's wait, every so many half seconds

    QTest::newRow("on the clock") << 1.0 << 0 << 0;
    QTest::newRow("on the clock, its thread kept waiting") << 1.0 << 60 << 0;
    QTest::newRow("on the clock, its thread held now and then") << 1.0 << 20 << 14;
    QTest::newRow("3 % fast") << 1.03 << 0 << 0;
    QTest::newRow("3 % slow") << 0.97 << 0 << 0;
    QTest::newRow("3 % fast, its thread kept waiting") << 1.03 << 60 << 0;
    QTest::newRow("3 % slow, its thread kept waiting") << 0.97 << 60 << 0;
    QTest::newRow("3 % slow, its thread held now and then") << 0.97 << 20 << 14;
}

// Once the drift is found, every second is sent within 1.5 % of the
// device's own pace (a quarter tone), and the soonest pieces stay in time
// for the mixer, a little ahead of the clock.
void tst_ClockFollower::theSoundIsKeptOnTheClockAtItsPitch()
{
    QFETCH(double, speed);
    QFETCH(int, waitMs);
    QFETCH(int, holdEvery);
    const Followed followed = Follow(speed, Waits(waitMs, holdEvery), 120);
    const QString seen = QStringLiteral("stretched, %: %1\nahead of the clock, ms: %2")
                             .arg(Describe(followed.stretch, 100), Describe(followed.leadMs, 1));
    const double pace = 1 / speed - 1;
    for (size_t second = kSettleSeconds; second < followed.stretch.size(); ++second)
        QVERIFY2(std::abs(followed.stretch[second] - pace) < 0.015, qPrintable(seen));
    const double lead = Median({ followed.leadMs.begin() + kSettleSeconds, followed.leadMs.end() });
    QVERIFY2(lead > 0 && lead < 40, qPrintable(seen));
}

QTEST_GUILESS_MAIN(tst_ClockFollower)
#include "tst_clockfollower.moc"
