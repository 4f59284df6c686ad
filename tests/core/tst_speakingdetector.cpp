#include "TestEnv.h"

#include "core/ClassroomTypes.h"
#include "core/RecordingFile.h"
#include "core/SpeakingDetector.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Three periods with these peaks (percent), as the microphone delivers them.
SpeakingDetector::Report RunPeriods(
    SpeakingDetector& detector, const QList<int>& peaks, int actionStatus)
{
    SpeakingDetector::Report last = SpeakingDetector::ReportNone;
    for (int peak : peaks) {
        detector.AddLevel(peak / 100.0);
        last = detector.EndPeriod(actionStatus);
    }
    return last;
}

} // namespace

// The speaking detection over the last three periods and where a lesson
// recording goes.
class TestSpeakingDetector : public QObject
{
    Q_OBJECT

private slots:
    void speechNeedsMoreThanTenOverThreePeriods_data()
    {
        QTest::addColumn<QList<int>>("peaks");
        QTest::addColumn<bool>("speaking");
        QTest::newRow("3, 4, 3 is quiet") << QList<int> { 3, 4, 3 } << false;
        QTest::newRow("4, 4, 3 is speech") << QList<int> { 4, 4, 3 } << true;
        QTest::newRow("one loud period is enough") << QList<int> { 0, 0, 11 } << true;
        QTest::newRow("the oldest period drops out") << QList<int> { 11, 0, 0, 0 } << false;
        QTest::newRow("silence") << QList<int> { 0, 0, 0 } << false;
    }

    void speechNeedsMoreThanTenOverThreePeriods()
    {
        QFETCH(QList<int>, peaks);
        QFETCH(bool, speaking);
        SpeakingDetector detector;
        RunPeriods(detector, peaks, ActionMicOff);
        QCOMPARE(detector.IsSpeaking(), speaking);
    }

    // Speech is reported each period until the service's echo says "alive";
    // its end is reported once, and only to a room that heard "alive".
    void reportsRepeatUntilTheEchoAndEndOnce()
    {
        SpeakingDetector detector;
        QCOMPARE(RunPeriods(detector, { 20 }, ActionMicOff), SpeakingDetector::ReportSpeaking);
        QCOMPARE(RunPeriods(detector, { 20 }, ActionMicOff), SpeakingDetector::ReportSpeaking);
        QCOMPARE(RunPeriods(detector, { 20 }, ActionMicOn), SpeakingDetector::ReportNone);
        QCOMPARE(RunPeriods(detector, { 0, 0 }, ActionMicOn), SpeakingDetector::ReportNone);
        QCOMPARE(RunPeriods(detector, { 0 }, ActionMicOn), SpeakingDetector::ReportSilent);
        QCOMPARE(RunPeriods(detector, { 0 }, ActionMicOn), SpeakingDetector::ReportNone);

        SpeakingDetector unheard;
        RunPeriods(unheard, { 20 }, ActionMicOff);
        QCOMPARE(RunPeriods(unheard, { 0, 0, 0 }, ActionMicOff), SpeakingDetector::ReportNone);
        QVERIFY(!unheard.IsSpeaking());
    }

    void thePeriodKeepsItsLoudestBuffer()
    {
        SpeakingDetector detector;
        QCOMPARE(detector.AddLevel(0.05), 5);
        QCOMPARE(detector.AddLevel(0.349), 34);
        QCOMPARE(detector.AddLevel(0.2), 20);
        QCOMPARE(detector.CurrentPeak(), 34);
        detector.EndPeriod(0);
        QCOMPARE(detector.CurrentPeak(), 0);
        QCOMPARE(detector.RingSum(), 34);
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
