#include "TestEnv.h"

#include "core/ClassroomTypes.h"
#include "core/RecordingFile.h"
#include "core/SpeakingDetector.h"
#include "platform/MICVolumeAnalyse.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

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

QByteArray Pcm16(const std::vector<qint16>& samples)
{
    QByteArray bytes(int(samples.size() * 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    return bytes;
}

QAudioFormat MonoPcm16()
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

} // namespace

// The speaking detection over the last three periods, the level of a
// captured buffer, and where a lesson recording goes.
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

    void aBufferLevelIsItsPeakSample_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<double>("level");
        QTest::newRow("silence") << Pcm16({ 0, 0, 0 }) << 0.0;
        QTest::newRow("full scale") << Pcm16({ 0, 32767, 5 }) << 1.0;
        QTest::newRow("negative peak counts") << Pcm16({ 100, -16384, 200 }) << 16384.0 / 32767;
        QTest::newRow("the most negative sample is clamped") << Pcm16({ -32768 }) << 1.0;
        QTest::newRow("a trailing half sample is skipped")
            << Pcm16({ 1000 }) + QByteArray("\xff", 1) << 1000.0 / 32767;
    }

    void aBufferLevelIsItsPeakSample()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(double, level);
        AudioInfo sink(MonoPcm16(), nullptr);
        sink.Start();
        QSignalSpy updates(&sink, &AudioInfo::update);
        QCOMPARE(sink.write(pcm), qint64(pcm.size()));
        QCOMPARE(updates.count(), 1);
        QVERIFY(qAbs(sink.GetLevel() - level) < 1e-9);
        char byte;
        QCOMPARE(sink.read(&byte, 1), qint64(-1)); // write-only
    }

    void theLargestSampleFollowsTheFormat_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("type");
        QTest::addColumn<quint32>("largest");
        QTest::newRow("8 signed") << 8 << int(QAudioFormat::SignedInt) << 127u;
        QTest::newRow("8 unsigned") << 8 << int(QAudioFormat::UnSignedInt) << 255u;
        QTest::newRow("16 unsigned") << 16 << int(QAudioFormat::UnSignedInt) << 65535u;
        QTest::newRow("32 float") << 32 << int(QAudioFormat::Float) << 2147483647u;
        QTest::newRow("32 unsigned") << 32 << int(QAudioFormat::UnSignedInt) << 4294967295u;
    }

    void theLargestSampleFollowsTheFormat()
    {
        QFETCH(int, bits);
        QFETCH(int, type);
        QFETCH(quint32, largest);
        QAudioFormat format = MonoPcm16();
        format.setSampleSize(bits);
        format.setSampleType(QAudioFormat::SampleType(type));
        QCOMPARE(AudioInfo::MaxAmplitude(format), largest);
    }

    // A second recording in the same second must not take the first one's
    // file.
    void aRecordingNeverReusesAFile()
    {
        QTemporaryDir folder;
        const QDateTime start(QDate(2026, 12, 13), QTime(9, 5, 7));
        QCOMPARE(RecordingFile::NameFor(start), QStringLiteral("20261213090507.aac"));
        const QString first = RecordingFile::PathFor(folder.path(), start);
        QCOMPARE(first, folder.path() + QStringLiteral("/20261213090507.aac"));
        QFile(first).open(QIODevice::WriteOnly);
        const QString second = RecordingFile::PathFor(folder.path(), start);
        QCOMPARE(second, folder.path() + QStringLiteral("/20261213090507_1.aac"));
        QFile(second).open(QIODevice::WriteOnly);
        QCOMPARE(RecordingFile::PathFor(folder.path(), start),
            folder.path() + QStringLiteral("/20261213090507_2.aac"));
        // The default folder ends in a slash; the doubled one is harmless.
        QCOMPARE(RecordingFile::PathFor(folder.path() + '/', start.addSecs(1)),
            folder.path() + QStringLiteral("//20261213090508.aac"));
    }
};

NVCLASS_TEST_MAIN_CORE(TestSpeakingDetector)
#include "tst_speakingdetector.moc"
