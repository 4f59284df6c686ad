// How much one participant may send is counted per sender and per kind on a
// clock the test turns by hand: the burst passes whole, the rate refills,
// the first drop of each flood is told and the rest are not.

#include "SendRates.h"
#include "ServiceSettings.h"
#include "TestEnv.h"

using namespace nvclass::service;

namespace {

using Verdict = SendRates::Verdict;

constexpr int kChat = 385;
constexpr int kShape = 321;
constexpr int kLaser = 261;

ServiceSettings smallLimits()
{
    ServiceSettings settings;
    settings.chatPerSecond = 2;
    settings.chatBurst = 4;
    settings.boardEditsPerSecond = 10;
    settings.boardEditsBurst = 3;
    settings.laserPointsPerSecond = 5;
    settings.laserPointsBurst = 5;
    return settings;
}

} // namespace

class TestSendRates : public QObject
{
    Q_OBJECT

    qint64 m_nowMs = 1000;
    SendRates m_rates { smallLimits(), [this] { return m_nowMs; } };

    // The verdicts on `count` messages of `type` from `user`, sent at once.
    QList<Verdict> send(const QString& user, int type, int count)
    {
        QList<Verdict> verdicts;
        for (int i = 0; i < count; ++i)
            verdicts << m_rates.take(user, type);
        return verdicts;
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

    void otherMessagesAreNotCounted()
    {
        for (int type : { 96, 129, 98, 167, 258, 352, 417 })
            QCOMPARE(send("2102", type, 1000), verdicts(1000, 0, 0));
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
