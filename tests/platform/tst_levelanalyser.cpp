/*
 * Feeds hand-made PCM blocks to MICVolumeAnalyse and checks the level it gives after a write. The
 * helpers build an audio format and the raw bytes to go with it; a test opens the analyser with
 * Start, writes a block, then reads GetLevel and counts the update signals. A level is the block's
 * largest magnitude divided by the format's largest sample, so expected values are written as such
 * fractions. Each test makes its own analyser, so no level carries over between tests.
 */
#include "TestEnv.h"

#include "platform/MICVolumeAnalyse.h"

#include <QSignalSpy>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

QAudioFormat Format(int bits, QAudioFormat::SampleType type, int channels = 1,
    QAudioFormat::Endian order = QAudioFormat::LittleEndian)
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(channels);
    format.setSampleSize(bits);
    format.setSampleType(type);
    format.setByteOrder(order);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

// Packs the samples in the asked byte order whatever the host's own: 8192 (0x2000) becomes 20 00
// big-endian and 00 20 little-endian.
QByteArray S16(std::initializer_list<qint16> samples, bool bigEndian = false)
{
    QByteArray block(int(samples.size()) * 2, '\0');
    char* at = block.data();
    for (qint16 sample : samples) {
        if (bigEndian)
            qToBigEndian(sample, at);
        else
            qToLittleEndian(sample, at);
        at += 2;
    }
    return block;
}

QByteArray S32(std::initializer_list<qint32> samples)
{
    QByteArray block(int(samples.size()) * 4, '\0');
    char* at = block.data();
    for (qint32 sample : samples) {
        qToLittleEndian(sample, at);
        at += 4;
    }
    return block;
}

// The floats go in exactly as the host holds them, with no byte order conversion as in S16 and
// S32.
QByteArray F32(std::initializer_list<float> samples)
{
    QByteArray block(int(samples.size()) * 4, '\0');
    std::memcpy(block.data(), samples.begin(), size_t(block.size()));
    return block;
}

// For formats without a packer of their own; the caller spells out the bytes of each sample in
// order.
QByteArray Bytes(std::initializer_list<quint8> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.begin()), int(bytes.size()));
}

} // namespace

// The level analysers on made-up PCM: silence, full scale, clipping, every
// sample format, and what a write always does.
class TestLevelAnalyser : public QObject
{
    Q_OBJECT

private slots:
    void theLevelIsTheBlocksPeakOfFullScale_data()
    {
        QTest::addColumn<QAudioFormat>("format");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<double>("level");
        const QAudioFormat s16 = Format(16, QAudioFormat::SignedInt);
        const QAudioFormat f32 = Format(32, QAudioFormat::Float);
        QTest::newRow("s16 silence") << s16 << S16({ 0, 0, 0, 0 }) << 0.0;
        // The sign is dropped before comparing, so -16384 beats 200.
        QTest::newRow("s16 half") << s16 << S16({ 100, -16384, 200 }) << 16384.0 / 32767;
        QTest::newRow("s16 full scale") << s16 << S16({ 5, 32767 }) << 1.0;
        // The magnitude 32768 is one more than the divisor 32767, so the level has to be capped to
        // come out as 1.0.
        QTest::newRow("s16 most negative") << s16 << S16({ -32768, 3 }) << 1.0;
        // Read in the wrong order, these samples would be 32 and -2817, and the peak would be 2817
        // instead of 8192.
        QTest::newRow("s16 big-endian")
            << Format(16, QAudioFormat::SignedInt, 1, QAudioFormat::BigEndian)
            << S16({ 8192, -12 }, true) << 8192.0 / 32767;
        // Two frames, (10, 20000) and (-30, 5): the peak is taken over both channels, not from the
        // first or from an average.
        QTest::newRow("s16 stereo, loud right") << Format(16, QAudioFormat::SignedInt, 2)
                                                << S16({ 10, 20000, -30, 5 }) << 20000.0 / 32767;
        QTest::newRow("s16 odd tail ignored")
            << s16 << S16({ 1000 }) + QByteArray(1, '\x7f') << 1000.0 / 32767;
        QTest::newRow("u16") << Format(16, QAudioFormat::UnSignedInt)
                             << Bytes({ 0xff, 0xff, 0x00, 0x00 }) << 1.0;
        // Unsigned samples count from zero, not from the midpoint: 51 / 255 = 0.2, whereas
        // distance from 128 would make the 0 byte the loudest.
        QTest::newRow("u8") << Format(8, QAudioFormat::UnSignedInt) << Bytes({ 0, 51, 12 })
                            << 51.0 / 255;
        QTest::newRow("s8 most negative")
            << Format(8, QAudioFormat::SignedInt) << Bytes({ 0x80, 0x01 }) << 1.0;
        // This value cannot be negated within qint32, so its magnitude needs a wider or unsigned
        // type before the cap.
        QTest::newRow("s32 most negative") << Format(32, QAudioFormat::SignedInt)
                                           << S32({ std::numeric_limits<qint32>::min(), 7 }) << 1.0;
        QTest::newRow("s32 quarter") << Format(32, QAudioFormat::SignedInt) << S32({ 536870912 })
                                     << 536870912.0 / 2147483647;
        QTest::newRow("u32 full") << Format(32, QAudioFormat::UnSignedInt)
                                  << Bytes({ 0xff, 0xff, 0xff, 0xff }) << 1.0;
        // Floats are scaled by 2147483648 but divided by 2147483647: 0.5 becomes 1073741824 and
        // the level lands a hair above one half.
        QTest::newRow("float half") << f32 << F32({ -0.5f, 0.25f }) << 1073741824.0 / 2147483647;
        QTest::newRow("float full scale") << f32 << F32({ 1.0f }) << 1.0;
        QTest::newRow("float clipped 1.5") << f32 << F32({ 1.5f }) << 1.0;
        // 2.5 scales to 5368709120, which no longer fits 32 unsigned bits, while 1.5 gives
        // 3221225472, which does. Clipping has to come before any narrowing.
        QTest::newRow("float clipped 2.5") << f32 << F32({ 0.1f, 2.5f }) << 1.0;
        QTest::newRow("float clipped -3") << f32 << F32({ -3.0f }) << 1.0;
        QTest::newRow("float infinite") << f32 << F32({ -INFINITY }) << 1.0;
        // The NaN is passed over and must not hide the valid 0.25 after it.
        QTest::newRow("float not a number")
            << f32 << F32({ NAN, 0.25f }) << 0.25 * 2147483648.0 / 2147483647;
    }

    void theLevelIsTheBlocksPeakOfFullScale()
    {
        QFETCH(QAudioFormat, format);
        QFETCH(QByteArray, block);
        QFETCH(double, level);
        MICVolumeAnalyse analyser(format, nullptr);
        QSignalSpy updates(&analyser, &MICVolumeAnalyse::update);
        analyser.Start();
        // The whole block counts as written even when part of it is not measured: the odd-tail row
        // writes 3 bytes and expects 3 back.
        QCOMPARE(analyser.write(block), qint64(block.size()));
        QCOMPARE(updates.count(), 1);
        // The tolerance is about two steps of a 32-bit sample (1 / 2147483647 is 4.7e-10) and far
        // below one 16-bit step.
        QVERIFY2(qAbs(analyser.GetLevel() - level) < 1e-9,
            qPrintable(QString::number(analyser.GetLevel(), 'g', 12)));
    }

    void theLargestSampleFollowsTheFormat_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("type");
        QTest::addColumn<quint32>("largest");
        QTest::newRow("8 signed") << 8 << int(QAudioFormat::SignedInt) << 127u;
        QTest::newRow("8 unsigned") << 8 << int(QAudioFormat::UnSignedInt) << 255u;
        QTest::newRow("16 signed") << 16 << int(QAudioFormat::SignedInt) << 32767u;
        QTest::newRow("16 unsigned") << 16 << int(QAudioFormat::UnSignedInt) << 65535u;
        QTest::newRow("32 signed") << 32 << int(QAudioFormat::SignedInt) << 2147483647u;
        // Floats share the signed 32-bit scale.
        QTest::newRow("32 float") << 32 << int(QAudioFormat::Float) << 2147483647u;
        QTest::newRow("32 unsigned") << 32 << int(QAudioFormat::UnSignedInt) << 4294967295u;
        // Zero marks a sample size the analyser has no scale for, so it must not be used as a
        // divisor.
        QTest::newRow("24 signed") << 24 << int(QAudioFormat::SignedInt) << 0u;
    }

    void theLargestSampleFollowsTheFormat()
    {
        QFETCH(int, bits);
        QFETCH(int, type);
        QFETCH(quint32, largest);
        QCOMPARE(
            MICVolumeAnalyse::MaxAmplitude(Format(bits, QAudioFormat::SampleType(type))), largest);
    }

    void aWriteShorterThanAFrameReadsAsSilenceAndIsTakenWhole()
    {
        MICVolumeAnalyse analyser(Format(16, QAudioFormat::SignedInt, 2), nullptr);
        QSignalSpy updates(&analyser, &MICVolumeAnalyse::update);
        analyser.Start();
        analyser.write(S16({ 32767, 32767 }));
        QCOMPARE(analyser.GetLevel(), 1.0);
        // A stereo 16-bit frame takes 4 bytes, so these 2 hold no whole frame. The level falls
        // from 1.0 to 0.0 rather than keeping the earlier peak, and the update signal still comes.
        QCOMPARE(analyser.write(S16({ 32767 })), qint64(2));
        QCOMPARE(analyser.GetLevel(), 0.0);
        QCOMPARE(updates.count(), 2);
    }

    void aFormatItCannotReadKeepsTheLevelAtZero()
    {
        MICVolumeAnalyse analyser(Format(24, QAudioFormat::SignedInt), nullptr);
        QSignalSpy updates(&analyser, &MICVolumeAnalyse::update);
        analyser.Start();
        // 300 bytes make 100 whole 24-bit samples, so it is the format and not a short block that
        // keeps the level at zero.
        const QByteArray loud(300, '\x7f');
        QCOMPARE(analyser.write(loud), qint64(loud.size()));
        QCOMPARE(analyser.write(loud), qint64(loud.size()));
        QCOMPARE(analyser.GetLevel(), 0.0);
        QCOMPARE(updates.count(), 2);
    }

    void itYieldsNothingToReadAndKeepsItsLevelAcrossStop()
    {
        MICVolumeAnalyse analyser(Format(16, QAudioFormat::SignedInt), nullptr);
        QVERIFY(!analyser.isOpen());
        analyser.Start();
        QVERIFY(analyser.isWritable());
        QVERIFY(!analyser.isReadable());
        analyser.write(S16({ 16384 }));
        analyser.Stop();
        // Opened for reading by hand, because QIODevice::read on a write-only device fails with -1
        // before it reaches the analyser's own code.
        analyser.open(QIODevice::ReadWrite);
        char bytes[16] = {};
        QCOMPARE(analyser.read(bytes, sizeof bytes), qint64(0));
        analyser.Stop();
        QVERIFY(!analyser.isOpen());
        analyser.Start();
        // The level of the one write outlives two Stops and two reopenings; neither Start nor Stop
        // resets it.
        QCOMPARE(analyser.GetLevel(), 16384.0 / 32767);
    }

    void aStartWhileOpenKeepsItOpen()
    {
        MICVolumeAnalyse analyser(Format(16, QAudioFormat::SignedInt), nullptr);
        analyser.Start();
        analyser.Start();
        QVERIFY(analyser.isOpen());
        // The write shows that the device still takes data after the second Start, not just that
        // it calls itself open.
        QCOMPARE(analyser.write(S16({ 1 })), qint64(2));
    }
};

NVCLASS_TEST_MAIN_CORE(TestLevelAnalyser)
#include "tst_levelanalyser.moc"
