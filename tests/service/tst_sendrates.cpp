// How much one participant may send is counted per sender, per kind and in
// bytes and stroke points, on a clock the test turns by hand: the burst
// passes whole, the rate refills, the first drop of each flood is told and
// the rest are not, and a dropped message takes nothing from any budget.

#include "SendRates.h"
#include "ServiceSettings.h"
#include "TestEnv.h"

using namespace nvclass::service;

Q_DECLARE_METATYPE(SendRates::Budget)

namespace {

using Verdict = SendRates::Verdict;
using Budget = SendRates::Budget;

constexpr int kChat = 385;
constexpr int kShape = 321;
constexpr int kLaser = 261;
constexpr int kUndo = 323;
constexpr int kLogin = 129;

ServiceSettings smallLimits()
{
    ServiceSettings settings;
    settings.chatPerSecond = 2;
    settings.chatBurst = 4;
    settings.boardEditsPerSecond = 10;
    settings.boardEditsBurst = 3;
    settings.laserPointsPerSecond = 5;
    settings.laserPointsBurst = 5;
    settings.bytesPerSecond = 1000;
    settings.bytesBurst = 10000;
    settings.strokePointsPerSecond = 100;
    settings.strokePointsBurst = 1000;
    return settings;
}

} // namespace

class TestSendRates : public QObject
{
    Q_OBJECT

    qint64 m_nowMs = 1000;
    SendRates m_rates { smallLimits(), [this] { return m_nowMs; } };

    // The verdicts on `count` messages of `cost` from `user`, sent at once;
    // `exhausted` is the budget the last drop fell short of.
    QList<Verdict> send(const QString& user, const SendRates::Cost& cost, int count,
        Budget* exhausted = nullptr)
    {
        QList<Verdict> verdicts;
        for (int i = 0; i < count; ++i)
            verdicts << m_rates.take(user, cost, exhausted);
        return verdicts;
    }
    QList<Verdict> send(const QString& user, int type, int count)
    {
        return send(user, SendRates::Cost { type }, count);
    }

    static QList<Verdict> verdicts(int pass, int tell, int drop)
    {
        QList<Verdict> list;
        for (int i = 0; i < pass; ++i)
            list << Verdict::Pass;
        for (int i = 0; i < tell; ++i)
            list << Verdict::DropAndTell;
        for (int i = 0; i < drop; ++i)
            list << Verdict::Drop;
        return list;
    }

private slots:
    void init()
    {
        m_nowMs = 1000;
        m_rates = SendRates(smallLimits(), [this] { return m_nowMs; });
    }

    void burstPassesWholeAndTheExcessIsToldOnce_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("burst");
        QTest::newRow("chat") << kChat << 4;
        QTest::newRow("chat picture") << 386 << 4;
        QTest::newRow("shape") << kShape << 3;
        QTest::newRow("eraser") << 326 << 3;
        QTest::newRow("laser point") << kLaser << 5;
    }

    void burstPassesWholeAndTheExcessIsToldOnce()
    {
        QFETCH(int, type);
        QFETCH(int, burst);
        QCOMPARE(send("2102", type, burst + 5), verdicts(burst, 1, 4));
    }

    // Their bytes count, as those of every message.
    void otherMessagesAreNotCounted()
    {
        for (int type : { 96, 129, 98, 167, 258, 352, 417 })
            QCOMPARE(send("2102", { type, 1 }, 1000), verdicts(1000, 0, 0));
    }

    // A burst of the budget passes at once; then one message each time the
    // budget has refilled what it costs. A message that costs more than a
    // burst never passes.
    void bytesAndPointsAreBudgeted_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<Budget>("exhausted");
        QTest::addColumn<int>("refillMs");
        QTest::newRow("strokes of half the point burst")
            << kShape << qint64(100) << qint64(500) << 2 << Budget::StrokePoints << 5000;
        QTest::newRow("strokes of the whole point burst")
            << kShape << qint64(100) << qint64(1000) << 1 << Budget::StrokePoints << 10000;
        QTest::newRow("a stroke of more points than a burst")
            << kShape << qint64(100) << qint64(1001) << 0 << Budget::StrokePoints << -1;
        QTest::newRow("large strokes: bytes first")
            << kShape << qint64(5000) << qint64(100) << 2 << Budget::Bytes << 5000;
        QTest::newRow("chat of half the byte burst")
            << kChat << qint64(5000) << qint64(0) << 2 << Budget::Bytes << 5000;
        QTest::newRow("padded laser points")
            << kLaser << qint64(2500) << qint64(0) << 4 << Budget::Bytes << 2500;
        QTest::newRow("other messages: bytes alone")
            << kLogin << qint64(2000) << qint64(0) << 5 << Budget::Bytes << 2000;
        QTest::newRow("a message larger than a burst")
            << kLogin << qint64(10001) << qint64(0) << 0 << Budget::Bytes << -1;
        QTest::newRow("small strokes: the edit count first")
            << kShape << qint64(100) << qint64(10) << 3 << Budget::BoardEdits << 100;
    }

    void bytesAndPointsAreBudgeted()
    {
        QFETCH(int, type);
        QFETCH(qint64, bytes);
        QFETCH(qint64, points);
        QFETCH(int, atOnce);
        QFETCH(Budget, exhausted);
        QFETCH(int, refillMs);
        const SendRates::Cost cost { type, bytes, points };
        Budget shortOf = Budget::Count;
        QCOMPARE(send("2102", cost, 8, &shortOf), verdicts(atOnce, 1, 7 - atOnce));
        QCOMPARE(shortOf, exhausted);
        QCOMPARE(send("2103", cost, atOnce), verdicts(atOnce, 0, 0));
        if (refillMs < 0) {
            // However long the sender waits; nor is it told again.
            m_nowMs += 3600 * 1000;
            QCOMPARE(send("2102", cost, 1), verdicts(0, 0, 1));
            return;
        }
        m_nowMs += refillMs - 1;
        QCOMPARE(m_rates.take("2102", cost), Verdict::Drop);
        m_nowMs += 1;
        QCOMPARE(m_rates.take("2102", cost), Verdict::Pass);
        QVERIFY(m_rates.take("2102", cost) != Verdict::Pass);
    }

    // Asked before a message is parsed: the byte budget alone, taking
    // nothing, and told once per flood like the rest.
    void admissionLooksAtTheBytesAlone()
    {
        QCOMPARE(m_rates.admit("2102", 10000), Verdict::Pass);
        QCOMPARE(m_rates.admit("2102", 10000), Verdict::Pass);
        QCOMPARE(send("2102", { kChat, 6000 }, 1), verdicts(1, 0, 0));
        QCOMPARE(m_rates.admit("2102", 6000), Verdict::DropAndTell);
        QCOMPARE(m_rates.admit("2102", 6000), Verdict::Drop);
        QCOMPARE(send("2102", { kChat, 6000 }, 1), verdicts(0, 0, 1)); // the same flood
        m_nowMs += 2000;
        QCOMPARE(m_rates.admit("2102", 6000), Verdict::Pass);
    }

    // Strokes dropped for their points take no edit from the count: the
    // edits left still pass.
    void droppedMessageTakesNothing()
    {
        const SendRates::Cost stroke { kShape, 100, 500 };
        QCOMPARE(send("2102", stroke, 5), verdicts(2, 1, 2));
        QCOMPARE(send("2102", kUndo, 2), verdicts(1, 1, 0));
        // Nor did they take points: one stroke's worth of refill lets one
        // through.
        m_nowMs += 5000;
        QCOMPARE(send("2102", stroke, 2), verdicts(1, 0, 1));
    }

    void sendersAndKindsHaveBucketsOfTheirOwn()
    {
        QCOMPARE(send("2102", kChat, 6), verdicts(4, 1, 1));
        QCOMPARE(send("2103", kChat, 4), verdicts(4, 0, 0));
        QCOMPARE(send("2102", kShape, 3), verdicts(3, 0, 0));
        QCOMPARE(send("2102", kLaser, 5), verdicts(5, 0, 0));
    }

    // A sender at the rate loses nothing, however long it keeps it up.
    void steadySenderAtTheRateLosesNothing()
    {
        for (int second = 0; second < 60; ++second) {
            QCOMPARE(send("2102", kChat, 2), verdicts(2, 0, 0));
            m_nowMs += 1000;
        }
    }

    // Within a flood the refill lets a trickle through, untold; once the
    // sender has been slow long enough to fill its bucket, the next flood
    // is told again.
    void floodEndsOnceTheBucketIsFullAgain()
    {
        QCOMPARE(send("2102", kChat, 10), verdicts(4, 1, 5));
        m_nowMs += 500; // one message's worth
        QCOMPARE(send("2102", kChat, 3), verdicts(1, 0, 2));
        m_nowMs += 1500; // three more: not yet full
        QCOMPARE(send("2102", kChat, 4), verdicts(3, 0, 1));
        m_nowMs += 2000; // full again: the flood is over
        QCOMPARE(send("2102", kChat, 6), verdicts(4, 1, 1));
    }
};

NVCLASS_TEST_MAIN_CORE(TestSendRates)
#include "tst_sendrates.moc"
