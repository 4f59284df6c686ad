/*
 * Tests system volume, recording and accompaniment playback against a private sound server rather
 * than the machine's own devices. The helpers at the top give independent evidence: pactl reports
 * what the server holds, while WAV headers, decoded lengths and peak samples show what was really
 * recorded. The server starts before the first test and is shared by all of them, so volume and
 * mute settings carry over from one test to the next. The playback test closes the loop by
 * recording the sink's monitor while the bar is idle and again while it plays.
 */
#include "SoundServer.h"
#include "TestEnv.h"
#include "ToneFile.h"

#include "app/Nexus.h"
#include "core/Timings.h"
#include "media/AudioMixPlayer.h"
#include "media/Player.h"
#include "platform/LocalRtcEngine.h"
#include "platform/PulseSystemVolume.h"
#include "platform/WavRecorder.h"

#include <QAudioDecoder>
#include <QAudioDeviceInfo>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// The fields of a WAV header that matter here.
struct WavHeader
{
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    quint32 dataBytes = 0;
};

// Accepts only the plain 44-byte layout, with a 16-byte "fmt " chunk followed directly by "data".
// Anything else, including a short or unopenable file, leaves the header all zeros, so the
// caller's comparisons fail.
WavHeader ReadHeader(const QString& path)
{
    WavHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray bytes = file.read(44);
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt "
        || bytes.mid(36, 4) != "data")
        return header;
    QDataStream in(bytes);
    // WAV numbers are little-endian, whereas QDataStream reads big-endian by default.
    in.setByteOrder(QDataStream::LittleEndian);
    // The channel count is at offset 22; the five reads from there end at 36.
    in.skipRawData(22);
    quint32 byteRate = 0;
    quint16 align = 0;
    in >> header.channels >> header.rate >> byteRate >> align >> header.bits;
    // Steps over the "data" tag to the byte count at offset 40.
    in.skipRawData(4);
    in >> header.dataBytes;
    return header;
}

// The length of the sound the system's decoders read from `path`, in ms;
// -1 when they cannot read it.
qint64 DecodedLength(const QString& path)
{
    QAudioDecoder decoder;
    decoder.setSourceFilename(path);
    qint64 microseconds = 0;
    bool done = false;
    bool failed = false;
    // Durations are summed in microseconds and divided once at the end, so rounding does not build
    // up over the buffers.
    QObject::connect(
        &decoder, &QAudioDecoder::bufferReady, [&] { microseconds += decoder.read().duration(); });
    QObject::connect(&decoder, &QAudioDecoder::finished, [&] { done = true; });
    QObject::connect(
        &decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), [&] { failed = true; });
    decoder.start();
    // The decoder reports through signals, so the wait has to run the event loop. A timeout after
    // 10 seconds counts as unreadable, just like an error.
    if (!QTest::qWaitFor([&] { return done || failed; }, 10000) || failed)
        return -1;
    return microseconds / 1000;
}

// The largest absolute sample of a 16-bit WAV's data.
int Loudest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Skips the header, so its bytes are not taken for samples.
    file.seek(44);
    const QByteArray data = file.readAll();
    int loudest = 0;
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    // Widening to int before abs lets -32768 give 32768. A file with no samples gives 0, and one
    // that won't open gives -1.
    for (int i = 0; i < data.size() / 2; ++i)
        loudest = qMax(loudest, std::abs(int(samples[i])));
    return loudest;
}

// Gives a null device info when no device has that name.
QAudioDeviceInfo DeviceNamed(QAudio::Mode mode, const QString& name)
{
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(mode)) {
        if (info.deviceName() == name)
            return info;
    }
    return QAudioDeviceInfo();
}

// The raw volume of every channel `pactl get-<kind>-volume <name>` shows.
QList<int> RawVolumes(const QString& kind, const QString& name)
{
    const QString text
        = nvclass::test::SoundServer::Pactl({ QStringLiteral("get-%1-volume").arg(kind), name });
    QList<int> volumes;
    // Takes the raw number before the first slash: "front-left: 32768 / 50%" yields 32768. The
    // percentages don't match, as no colon precedes them.
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral(": (\\d+) /")).globalMatch(text);
    while (it.hasNext())
        volumes << it.next().captured(1).toInt();
    return volumes;
}

} // namespace

// Against a user-mode sound server of the test's own, with a null sink and
// a null source: the system volume reads and sets them, a recording makes a
// readable file as long as it ran, and the accompaniment bar plays its file
// into the sink, only once play is pressed.
class TestSound : public QObject
{
    Q_OBJECT

    nvclass::test::SoundServer m_server;
    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, which rely on this server.
        QVERIFY2(m_server.Start(), "the sound server did not start");
        Timings::Instance().audioBarStartMs = 50;
        Timings::Instance().audioBarPollMs = 100;
    }

    void theVolumesAreTheServersDefaults_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<float>("volume");
        QTest::newRow("output full") << true << 1.0f;
        QTest::newRow("output half") << true << 0.5f;
        QTest::newRow("output silent") << true << 0.0f;
        QTest::newRow("input a third") << false << 0.3f;
        QTest::newRow("input full") << false << 1.0f;
    }

    void theVolumesAreTheServersDefaults()
    {
        QFETCH(bool, output);
        QFETCH(float, volume);
        PulseSystemVolume system;
        if (output)
            system.SetOutputVolume(volume);
        else
            system.SetInputVolume(volume);
        const QList<int> raw = output
            ? RawVolumes(QStringLiteral("sink"), QStringLiteral("test_sink"))
            : RawVolumes(QStringLiteral("source"), QStringLiteral("test_mic"));
        // Without this check an empty list would pass the loop below unnoticed.
        QCOMPARE(raw.size(), 2);
        // Full volume is 65536 in raw units, so 0.5 must give 32768 and 0.3 must give 19661.
        for (int channel : raw)
            QCOMPARE(channel, qRound(volume * 65536));
        QVERIFY(qAbs((output ? system.OutputVolume() : system.InputVolume()) - volume) < 0.001f);
    }

    void theOutputReadsAsItsLoudestChannelAndUnmutesWhenSet()
    {
        PulseSystemVolume system;
        nvclass::test::SoundServer::Pactl(
            { QStringLiteral("set-sink-volume"), QStringLiteral("test_sink"), "30%", "60%" });
        // With channels at 30% and 60%, an average would read 0.45; the loudest gives 0.6.
        QVERIFY(qAbs(system.OutputVolume() - 0.6f) < 0.001f);
        nvclass::test::SoundServer::Pactl(
            { QStringLiteral("set-sink-mute"), QStringLiteral("test_sink"), "1" });
        QVERIFY(system.IsMuted());
        system.SetOutputVolume(0.4f);
        QVERIFY(!system.IsMuted());
        // Asks the server itself, so the unmuting is not just the object's own view.
        QVERIFY(nvclass::test::SoundServer::Pactl(
            { QStringLiteral("get-sink-mute"), QStringLiteral("test_sink") })
                    .contains(QStringLiteral("no")));
    }

    void aRecordingIsAReadableFileAsLongAsItRan()
    {
        LocalRtcEngine engine;
        const QString path = m_files.filePath(QStringLiteral("20261213101500.wav"));
        QCOMPARE(engine.StartAudioRecording(path, 2), 0);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY(clock.elapsed() >= 800);
        // Times taken just before and just after the stop bracket the true length, however long
        // stopping takes.
        const qint64 ran = clock.elapsed();
        engine.StopAudioRecording();
        const qint64 stopped = clock.elapsed();
        const WavHeader header = ReadHeader(path);
        QCOMPARE(header.channels, quint16(1));
        QCOMPARE(header.rate, quint32(44100));
        QCOMPARE(header.bits, quint16(16));
        // One second of 16-bit mono is 88200 bytes, so 70560 bytes make 800 ms. The 64-bit product
        // cannot overflow.
        const qint64 lengthMs = qint64(header.dataBytes) * 1000 / (44100 * 2);
        QVERIFY2(lengthMs >= ran - 5 && lengthMs <= stopped + 5,
            qPrintable(QStringLiteral("%1 ms in %2 to %3").arg(lengthMs).arg(ran).arg(stopped)));
        const qint64 decoded = DecodedLength(path);
        // A failed decode returns -1 and falls far outside the 30 ms tolerance.
        QVERIFY2(qAbs(decoded - lengthMs) <= 30, qPrintable(QString::number(decoded)));
        QCOMPARE(engine.StartAudioRecording(QStringLiteral("/nonexistent/x.wav"), 2), -1);
    }

    void theBarPlaysItsFileIntoTheSinkOnlyOncePlayIsPressed()
    {
        Nexus::Instance()->Starting();
        // The sink may still be at the 0.4 set by the preceding test.
        PulseSystemVolume().SetOutputVolume(1.0f); // what the sink's monitor hears
        const QString tone = m_files.filePath(QStringLiteral("伴奏.wav"));
        QVERIFY(nvclass::test::WriteTone(tone, 3000, 440));
        Player player;
        Nexus::SetPane(Nexus::Pane::Player, &player);
        QWidget area;
        area.resize(800, 600);
        WavRecorder monitor;
        const QString heard = m_files.filePath(QStringLiteral("heard.wav"));

        AudioMixPlayer bar(tone, &area);
        // The duration is polled because it may become known only once the event loop has run.
        QTRY_COMPARE(bar.Duration(), 3000);
        QCOMPARE(bar.TimeLabel()->text(), QStringLiteral("00:00/00:03"));
        QVERIFY(!bar.IsPlaying());
        // Opened, yet nothing reaches the sink before play.
        QCOMPARE(
            monitor.Start(heard, DeviceNamed(QAudio::AudioInput, "test_sink.monitor"), 44100), 0);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY(clock.elapsed() >= 300);
        monitor.Stop();
        // Exactly 0 is required; the -1 for an unopenable file fails here too.
        QCOMPARE(Loudest(heard), 0);

        // Recording starts before the click, so the beginning of the tone is caught.
        QCOMPARE(
            monitor.Start(heard, DeviceNamed(QAudio::AudioInput, "test_sink.monitor"), 44100), 0);
        bar.PlayButton()->click();
        QVERIFY(bar.IsPlaying());
        // Waiting for the label to reach one second leaves time for the tone to arrive in the
        // recording.
        QTRY_VERIFY_WITH_TIMEOUT(bar.TimeLabel()->text().startsWith(QStringLiteral("00:01")), 5000);
        monitor.Stop();
        QVERIFY2(Loudest(heard) > 3000, qPrintable(QString::number(Loudest(heard))));
        // It plays to its end, and the bar is back at the start.
        QTRY_VERIFY_WITH_TIMEOUT(!bar.IsPlaying(), 5000);
        QCOMPARE(bar.TimeLabel()->text(), QStringLiteral("00:00/00:03"));
    }

    // Runs after the last test even if some failed, pairing with the Nexus use above.
    void cleanupTestCase() { Nexus::ReleaseInstance(); }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file, not a
// header.
NVCLASS_TEST_MAIN(TestSound)
#include "tst_sound.moc"
