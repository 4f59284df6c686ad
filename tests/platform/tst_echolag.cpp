// Where the echo lies behind what the canceller is handed: the hand-over
// follows it until the echo lies within the canceller's reach, and is left
// alone where there is no echo to follow.

#include "platform/janus/EchoLag.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kPiece = kRate / 100;
// How the others speak.
constexpr int kUneven = 0;
constexpr int kEven = 1;
constexpr int kSteady = 2;
constexpr int kGrowing = 3;

// A talker at kRate: bursts of a dull noise, syllables and pauses of
// uneven lengths as speech has them, from a fixed seed.
std::vector<qint16> Talker(std::uint32_t seed, double loudness, int samples)
{
    std::vector<qint16> sound(samples);
    bool talking = false;
    int left = 0;
    double dull = 0;
    for (int i = 0; i < samples; ++i) {
        seed = seed * 1664525u + 1013904223u;
        if (left-- <= 0) {
            talking = !talking;
            left = int((seed >> 8) % (talking ? 12000 : 16000)) + 4000;
        }
        dull += 0.2 * (double(int(seed >> 16) - 32768) / 32768 - dull);
        sound[i] = qint16(talking ? loudness * dull : 0);
    }
    return sound;
}

// A voice as regular as a chant: a tone in syllables of 150 ms and pauses
// of 100 ms, the same wave every 250 ms.
std::vector<qint16> EvenSyllables(double loudness, int samples)
{
    constexpr double kPi = 3.14159265358979;
    std::vector<qint16> sound(samples);
    for (int i = 0; i < samples; ++i) {
        const bool talking = i % (kRate / 4) < kRate * 15 / 100;
        sound[i] = qint16(talking ? loudness * std::sin(2 * kPi * 440 * i / kRate) : 0);
    }
    return sound;
}

// A voice as test talkers speak: phrases of 5 to 9 syllables of a tone
// (200 ms, then 100 ms of pause, the same wave every 300 ms) with pauses
// of 0.3 to 0.9 s between them, each syllable louder than the one before,
// as a sender's level control brings a voice up.
std::vector<qint16> GrowingPhrases(std::uint32_t seed, double pitch, double loudness, int samples)
{
    constexpr double kPi = 3.14159265358979;
    constexpr int kSyllable = kRate / 5;
    constexpr int kRamp = kRate / 100;
    std::vector<qint16> sound(samples, 0);
    int at = 0;
    while (at < samples) {
        seed = seed * 1664525u + 1013904223u;
        const int syllables = 5 + int((seed >> 8) % 5);
        for (int s = 0; s < syllables; ++s, at += kRate * 3 / 10) {
            const double level = loudness * (s + 1) / syllables;
            for (int i = 0; i < kSyllable && at + i < samples; ++i) {
                const double ramp = std::min(1.0, double(std::min(i, kSyllable - i)) / kRamp);
                sound[at + i] = qint16(level * ramp * std::sin(2 * kPi * pitch * (at + i) / kRate));
            }
        }
        at += kRate * 3 / 10 + int((seed >> 16) % 600) * kRate / 1000;
    }
    return sound;
}

// Two such voices, the second from `from`, speaking each in its own time.
std::vector<qint16> TwoGrowing(double loudness, int samples)
{
    std::vector<qint16> sound = GrowingPhrases(3, 440, loudness, samples);
    const int from = kRate * 5;
    const std::vector<qint16> second = GrowingPhrases(5, 990, loudness, samples - from);
    for (int i = from; i < samples; ++i)
        sound[i] = qint16(std::clamp(sound[i] + second[i - from], -32768, 32767));
    return sound;
}

// A program's steady tone (a shared computer's sound): as alike at every
// lag, over and over.
std::vector<qint16> SteadyTone(double loudness, int samples)
{
    constexpr double kPi = 3.14159265358979;
    std::vector<qint16> sound(samples);
    for (int i = 0; i < samples; ++i)
        sound[i] = qint16(loudness * std::sin(2 * kPi * 1320 * i / kRate));
    return sound;
}

} // namespace

class tst_EchoLag : public QObject
{
    Q_OBJECT

private slots:
    void theHandOverFollowsTheEcho_data();
    void theHandOverFollowsTheEcho();
};

void tst_EchoLag::theHandOverFollowsTheEcho_data()
{
    // How far the echo lies behind at first, second by second (the room's
    // delay as the sound server holds it, over and over).
    QTest::addColumn<QVector<int>>("delayMs");
    QTest::addColumn<double>("echo"); // its loudness, relative
    QTest::addColumn<double>("heard"); // the others' loudness
    QTest::addColumn<int>("skipEveryMs"); // the microphone skips this often (0: never)
    QTest::addColumn<int>("moves"); // how often the hand-over must move, at most
    QTest::addColumn<int>("voice");

    const QVector<int> loopback { 150 };
    QTest::newRow("within reach: left alone")
        << QVector<int> { 20 } << 0.5 << 20000.0 << 0 << 0 << kUneven;
    QTest::newRow("a loopback's delay behind") << loopback << 0.5 << 20000.0 << 0 << 1 << kUneven;
    QTest::newRow("far behind") << QVector<int> { 280 } << 0.5 << 20000.0 << 0 << 1 << kUneven;
    QTest::newRow("ahead of the hand-over")
        << QVector<int> { -60 } << 0.5 << 20000.0 << 0 << 1 << kUneven;
    // A sound played more than a syllable off from where it was handed
    // over: found at once, not a syllable's length at a time.
    QTest::newRow("beyond a syllable behind")
        << QVector<int> { 560 } << 0.5 << 20000.0 << 0 << 1 << kUneven;
    QTest::newRow("almost a second behind")
        << QVector<int> { 900 } << 0.5 << 20000.0 << 0 << 1 << kUneven;
    QTest::newRow("faint echo under the own voice")
        << loopback << 0.3 << 20000.0 << 0 << 1 << kUneven;
    QTest::newRow("headphones: no echo") << loopback << 0.0 << 20000.0 << 0 << 0 << kUneven;
    QTest::newRow("nothing heard") << loopback << 0.5 << 0.0 << 0 << 0 << kUneven;
    // A starved machine: the lag found wanders without the room changing.
    QTest::newRow("wandering within reach: left alone")
        << QVector<int> { 33, 33, 33, 4, 18, 33, 33, 26 } << 0.5 << 20000.0 << 0 << 0 << kUneven;
    QTest::newRow("wandering out of reach: followed")
        << QVector<int> { 60, 72, 66, 150, 64, 70, 56 } << 0.5 << 20000.0 << 0 << 1 << kUneven;
    QTest::newRow("two seconds astray: left alone")
        << QVector<int> { 15, 15, 15, 15, 90, 90, 15, 15 } << 0.5 << 20000.0 << 0 << 0 << kUneven;
    // A skip of the microphone puts the echo elsewhere: nothing is
    // compared across one, however far behind the echo lies.
    QTest::newRow("a microphone that keeps skipping: left alone")
        << loopback << 0.5 << 20000.0 << 900 << 0 << kUneven;
    // A voice that repeats itself within what is compared matches its
    // echo a syllable later about as well: an echo within reach stays put,
    // one out of reach is followed once.
    QTest::newRow("even syllables just behind the hand-over: left alone")
        << QVector<int> { 5 } << 0.5 << 20000.0 << 0 << 0 << kEven;
    QTest::newRow("even syllables at the edge of reach: left alone")
        << QVector<int> { 30 } << 0.5 << 20000.0 << 0 << 0 << kEven;
    // A syllable's shoulder reaches back into reach: not a match of its own.
    QTest::newRow("even syllables just out of reach")
        << QVector<int> { 60 } << 0.5 << 20000.0 << 0 << 1 << kEven;
    QTest::newRow("even syllables, a loopback's delay behind")
        << loopback << 0.5 << 20000.0 << 0 << 1 << kEven;
    QTest::newRow("even syllables ahead of the hand-over")
        << QVector<int> { -60 } << 0.5 << 20000.0 << 0 << 1 << kEven;
    // Voices growing louder match their echo a syllable later best: the
    // hand-over must not run off a syllable after them.
    QTest::newRow("growing phrases just behind the hand-over: left alone")
        << QVector<int> { 5 } << 0.5 << 12000.0 << 0 << 0 << kGrowing;
    QTest::newRow("growing phrases ahead of the hand-over")
        << QVector<int> { -40 } << 0.5 << 12000.0 << 0 << 1 << kGrowing;
    QTest::newRow("growing phrases, a loopback's delay behind")
        << loopback << 0.5 << 12000.0 << 0 << 1 << kGrowing;
    // Nothing tells where a steady tone's echo lies.
    QTest::newRow("a steady tone within reach: left alone")
        << QVector<int> { 15 } << 0.5 << 20000.0 << 0 << 0 << kSteady;
    QTest::newRow("a steady tone out of reach: left alone")
        << loopback << 0.5 << 20000.0 << 0 << 0 << kSteady;
}

// The participant talks all along, over the others; the hand-over is
// moved as told, and the echo must end within reach after a few moves, or
// never move where there is nothing to follow.
void tst_EchoLag::theHandOverFollowsTheEcho()
{
    QFETCH(QVector<int>, delayMs);
    QFETCH(double, echo);
    QFETCH(double, heard);
    QFETCH(int, skipEveryMs);
    QFETCH(int, moves);
    QFETCH(int, voice);

    constexpr int kPieces = 3000;
    constexpr int kPiecesASecond = 100;
    constexpr int kMargin = kRate; // the others are heard this far ahead
    const int length = kPieces * kPiece + 2 * kMargin;
    const std::vector<qint16> others = voice == kEven ? EvenSyllables(heard, length)
        : voice == kSteady                            ? SteadyTone(heard, length)
        : voice == kGrowing                           ? TwoGrowing(heard, length)
                                                      : Talker(7, heard, length);
    const std::vector<qint16> own = Talker(11, 20000, kPieces * kPiece);
    EchoLag lag;
    qint64 moved = 0; // samples the hand-over was made later
    qint64 delay = 0;
    int made = 0;
    std::vector<qint16> microphone(kPiece);
    for (int piece = 0; piece < kPieces; ++piece) {
        const int now = kMargin + piece * kPiece;
        delay = qint64(delayMs[piece / kPiecesASecond % delayMs.size()]) * kRate / 1000 - moved;
        for (int i = 0; i < kPiece; ++i)
            microphone[i] = qint16(own[piece * kPiece + i] / 2 + echo * others[now + i - delay]);
        if (skipEveryMs > 0 && piece % (skipEveryMs / 10) == 0)
            lag.Interrupt();
        const std::optional<qint64> later = lag.Add(&others[now], microphone.data(), kPiece, kRate);
        if (later) {
            moved += *later * kRate / 1000000000;
            ++made;
        }
    }
    QVERIFY2(made <= moves, qPrintable(QString::number(made)));
    if (moves > 0) {
        QVERIFY2(delay >= 0 && delay * 1000000000 / kRate <= EchoLag::kReachNs,
            qPrintable(QString::number(delay)));
        QVERIFY2(made > 0, "the echo was not followed");
    }
}

QTEST_GUILESS_MAIN(tst_EchoLag)
#include "tst_echolag.moc"
