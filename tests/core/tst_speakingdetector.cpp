#include "TestEnv.h"

#include "core/ClassroomTypes.h"
#include "core/RecordingFile.h"
#include "core/SpeakingDetector.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One buffer of captured sound: its loudest sample in percent of full scale
// and how much audio it holds.
struct Buffer
{
    int percent;
    int ms;
};

// What reaches the detector in each 500 ms tick of the tool bar's timer:
// the buffers the capture wrote meanwhile (none in a tick where the sound
// server held them back).
using Ticks = QVector<QVector<Buffer>>;

// `seconds` of sound at `percent`, cut into buffers of `bufferMs` that the
// capture hands over `burstMs` at a time: a sound server delivers its
// fragments in bursts, up to two seconds apart.
Ticks Sound(int percent, double seconds, int bufferMs = 100, int burstMs = 500)
{
    const int total = int(seconds * 1000);
    Ticks ticks((total + burstMs - 1) / burstMs * burstMs / 500);
    for (int start = 0; start < total; start += bufferMs) {
        const int end = qMin(total, start + bufferMs);
        const int arrives = (end + burstMs - 1) / burstMs * burstMs;
        ticks[arrives / 500 - 1].append(Buffer { percent, end - start });
    }
    return ticks;
}

// Speech as people talk: words of 300 to 600 ms with pauses of 150 to
// 700 ms between them, delivered every 100 ms.
Ticks Talk(double seconds)
{
    const int words[] = { 400, 300, 600, 350, 500 };
    const int pauses[] = { 200, 700, 150, 450, 300 };
    QVector<Buffer> sound;
    int length = 0;
    for (int i = 0; length < seconds * 1000; ++i) {
        for (int ms = 0; ms < words[i % 5]; ms += 50)
            sound.append(Buffer { 25 + (i * 7) % 20, 50 });
        for (int ms = 0; ms < pauses[i % 5]; ms += 50)
            sound.append(Buffer { 1, 50 });
        length += words[i % 5] + pauses[i % 5];
    }
    Ticks ticks;
    for (int at = 0; at < sound.size(); at += 10)
        ticks.append(sound.mid(at, 10));
    return ticks;
}

// The reports the detector makes over `ticks`, the room echoing each one
// at once, as "1" (speaking) and "2" (silent).
QString Reports(const Ticks& ticks)
{
    SpeakingDetector detector;
    int room = ActionMicOff;
    QString reports;
    for (const QVector<Buffer>& tick : ticks) {
        for (const Buffer& buffer : tick)
            detector.AddLevel(buffer.percent / 100.0, buffer.ms * 1000);
        const SpeakingDetector::Report report = detector.EndPeriod(room);
        if (report == SpeakingDetector::ReportNone)
            continue;
        reports += QString::number(int(report));
        room = report == SpeakingDetector::ReportSpeaking ? ActionMicOn : ActionMicOff;
    }
    return reports;
}

} // namespace
Q_DECLARE_METATYPE(Ticks)

// The speaking detection, fed as the capture feeds it, and where a lesson
// recording goes.
class TestSpeakingDetector : public QObject
{
    Q_OBJECT

private slots:
    void theRingFollowsSpeechWithHysteresis_data()
    {
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<QString>("reports");
        QTest::newRow("steady speech, a buffer every 100 ms") << Sound(40, 10) << "1";
        QTest::newRow("steady speech in the sound server's 2 s bursts")
            << Sound(49, 10, 350, 2000) << "1";
        QTest::newRow("steady speech in 1 s bursts") << Sound(30, 10, 100, 1000) << "1";
        QTest::newRow("speech with natural short pauses") << Talk(12) << "1";
        QTest::newRow("speech, then a second of silence") << Sound(40, 3) + Sound(0, 1) << "12";
        QTest::newRow("a pause shorter than a second keeps the ring")
            << Sound(40, 3) + Sound(1, 0.5) + Sound(40, 3) << "1";
        QTest::newRow("speech, a long silence, speech again")
            << Sound(40, 2) + Sound(0, 3) + Sound(40, 2) << "121";
        QTest::newRow("bursty speech ends once")
            << Sound(49, 6, 350, 2000) + Sound(0, 4, 350, 2000) << "12";
        QTest::newRow("3, 4, 3 is quiet") << Sound(3, 0.5) + Sound(4, 0.5) + Sound(3, 0.5) << "";
        QTest::newRow("4, 4, 3 is speech") << Sound(4, 0.5) + Sound(4, 0.5) + Sound(3, 0.5) << "1";
        QTest::newRow("room noise") << Sound(2, 10) << "";
        QTest::newRow("silence") << Sound(0, 5) << "";
    }

    // A constant voice shows a steady ring; a second of quiet ends it; each
    // change is told once, however the sound server bunches the audio.
    void theRingFollowsSpeechWithHysteresis()
    {
        QFETCH(Ticks, ticks);
        QFETCH(QString, reports);
        QCOMPARE(Reports(ticks), reports);
    }

    // Each change is told once, however long the service takes to echo it;
    // a room whose view changed behind the detector's back (an own login
    // resets it to silence) is told again, once; the end of the
    // measurement ends the speech it heard.
    void eachChangeIsToldOnce()
    {
        SpeakingDetector detector;
        const auto loud = [&detector] { detector.AddLevel(0.4, 500000); };
        loud();
        QCOMPARE(detector.EndPeriod(ActionMicOff), SpeakingDetector::ReportSpeaking);
        loud();
        QCOMPARE(detector.EndPeriod(ActionMicOff), SpeakingDetector::ReportNone); // no echo yet
        loud();
        QCOMPARE(detector.EndPeriod(ActionMicOn), SpeakingDetector::ReportNone);
        loud();
        QCOMPARE(detector.EndPeriod(ActionMicOff), SpeakingDetector::ReportSpeaking); // a login
        loud();
        QCOMPARE(detector.EndPeriod(ActionMicOff), SpeakingDetector::ReportNone);
        QCOMPARE(detector.Stop(ActionMicOff), SpeakingDetector::ReportSilent);
        QVERIFY(!detector.IsSpeaking());
        QCOMPARE(detector.Stop(ActionMicOff), SpeakingDetector::ReportNone);
        // A room that shows speech nobody here told it of hears the silence.
        QCOMPARE(detector.Stop(ActionMicOn), SpeakingDetector::ReportSilent);
        QCOMPARE(detector.EndPeriod(ActionMicOff), SpeakingDetector::ReportNone);
    }

    // A capture that stops delivering anything (its device gone, its input
    // replaced) is silence once the longest burst has had its time.
    void aCaptureThatFallsSilentEndsTheSpeech()
    {
        SpeakingDetector detector;
        detector.AddLevel(0.4, 500000);
        QCOMPARE(detector.EndPeriod(ActionMicOff), SpeakingDetector::ReportSpeaking);
        for (int tick = 1; tick < SpeakingDetector::kTicksWithoutAudio; ++tick)
            QCOMPARE(detector.EndPeriod(ActionMicOn), SpeakingDetector::ReportNone);
        QCOMPARE(detector.EndPeriod(ActionMicOn), SpeakingDetector::ReportSilent);
    }

    void aSliceKeepsItsLoudestBuffer()
    {
        SpeakingDetector detector;
        QCOMPARE(detector.AddLevel(0.05, 100000), 5);
        QCOMPARE(detector.AddLevel(0.349, 100000), 34);
        QCOMPARE(detector.AddLevel(0.2, 100000), 20);
        QCOMPARE(detector.CurrentPeak(), 34);
        detector.EndPeriod(0); // the clock closes no slice
        QCOMPARE(detector.CurrentPeak(), 34);
        detector.AddLevel(0.0, 200000);
        QCOMPARE(detector.CurrentPeak(), 0);
        QCOMPARE(detector.RingSum(), 34);
        // A buffer reaching into the next slice counts in both.
        detector.AddLevel(0.3, 700000);
        QCOMPARE(detector.RingSum(), 64);
        QCOMPARE(detector.CurrentPeak(), 30);
    }

    // A second recording in the same second must not take the first one's
    // file.
    void aRecordingNeverReusesAFile()
    {
        QTemporaryDir folder;
        const QDateTime start(QDate(2026, 12, 13), QTime(9, 5, 7));
        QCOMPARE(RecordingFile::NameFor(start), QStringLiteral("20261213090507.wav"));
        const QString first = RecordingFile::PathFor(folder.path(), start);
        QCOMPARE(first, folder.path() + QStringLiteral("/20261213090507.wav"));
        QFile(first).open(QIODevice::WriteOnly);
        const QString second = RecordingFile::PathFor(folder.path(), start);
        QCOMPARE(second, folder.path() + QStringLiteral("/20261213090507_1.wav"));
        QFile(second).open(QIODevice::WriteOnly);
        QCOMPARE(RecordingFile::PathFor(folder.path(), start),
            folder.path() + QStringLiteral("/20261213090507_2.wav"));
        // The default folder ends in a slash; the doubled one is harmless.
        QCOMPARE(RecordingFile::PathFor(folder.path() + '/', start.addSecs(1)),
            folder.path() + QStringLiteral("//20261213090508.wav"));
    }
};

NVCLASS_TEST_MAIN_CORE(TestSpeakingDetector)
#include "tst_speakingdetector.moc"
