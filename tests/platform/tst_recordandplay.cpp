/*
 * Drives RecordAndPlay::Pump with in-memory devices and checks both the byte count it returns and
 * the samples it writes. Each case fills a capture device, passes it with an empty speaker buffer
 * and a 28000-byte work buffer, then decodes what was written. Samples and Read turn 16-bit values
 * into little-endian bytes and back, so the cases can be written as plain numbers. QBuffer stands
 * in for a capture whose count of ready bytes is true, ShortReads for one that promises too much.
 */
#include "TestEnv.h"

#include "platform/RecordAndPlay.h"

#include <QBuffer>
#include <QtEndian>

namespace {

QByteArray Samples(const QVector<qint16>& samples)
{
    QByteArray block(samples.size() * 2, '\0');
    for (int i = 0; i < samples.size(); ++i)
        qToLittleEndian(samples[i], block.data() + 2 * i);
    return block;
}

QVector<qint16> Read(const QByteArray& block)
{
    QVector<qint16> samples;
    // An odd last byte is dropped: five bytes give two samples. A stray byte therefore shows only
    // in a byte count, not in the samples compared.
    for (int i = 0; i + 1 < block.size(); i += 2)
        samples << qFromLittleEndian<qint16>(block.constData() + i);
    return samples;
}

// A capture that says more is ready than it then hands over, as a device
// may when its data is dropped between the two calls.
class ShortReads : public QIODevice
{
public:
    ShortReads(const QByteArray& data, qint64 claimed)
        : m_data(data)
        , m_claimed(claimed)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // The claim stays the same however much has been read, even once the data is gone.
    qint64 bytesAvailable() const override { return m_claimed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_data.size());
        memcpy(data, m_data.constData(), size_t(n));
        // What was handed over is removed, so a later read goes on from there and, once nothing is
        // left, returns 0 rather than an error.
        m_data.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_claimed;
};

} // namespace

// The microphone loopback's block step: smoothing, gain, block size and
// what a short read leaves out.
class TestRecordAndPlay : public QObject
{
    Q_OBJECT

private slots:
    void aBlockIsSmoothedAndScaled_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<QVector<qint16>>("in");
        QTest::addColumn<QVector<qint16>>("out");
        QTest::newRow("volume 0 plays silence")
            << 0 << QVector<qint16> { 1000, -2000, 3000 } << QVector<qint16> { 0, 0, 0 };
        // 0.667 x 900 + 0.333 x 300 = 700.2; 0.667 x 700 + 0.333 x -250 = 383.65
        QTest::newRow("unity volume only smooths")
            << 50 << QVector<qint16> { 900, 300, -250 } << QVector<qint16> { 900, 700, 383 };
        QTest::newRow("double volume")
            << 100 << QVector<qint16> { 900, 300 } << QVector<qint16> { 1800, 1400 };
        // Equal samples pass the smoothing unchanged, since its weights add up to 1, so only the
        // gain can push these past the 16-bit limit.
        QTest::newRow("gain stays within 16 bits, up")
            << 200 << QVector<qint16> { 20000, 20000 } << QVector<qint16> { 32767, 32767 };
        QTest::newRow("gain stays within 16 bits, down")
            << 200 << QVector<qint16> { -20000, -20000 } << QVector<qint16> { -32768, -32768 };
    }

    void aBlockIsSmoothedAndScaled()
    {
        QFETCH(int, volume);
        QFETCH(QVector<qint16>, in);
        QFETCH(QVector<qint16>, out);
        QBuffer capture;
        // QBuffer ignores setData while it is open, so the samples go in first.
        capture.setData(Samples(in));
        capture.open(QIODevice::ReadOnly);
        QBuffer speaker;
        speaker.open(QIODevice::WriteOnly);
        QByteArray buffer(28000, '\0');
        QCOMPARE(RecordAndPlay::Pump(capture, speaker, buffer, volume), qint64(in.size() * 2));
        QCOMPARE(Read(speaker.data()), out);
    }

    void moreThanABlockWaitsForTheNextRound()
    {
        QBuffer capture;
        capture.setData(QByteArray(6000, '\0'));
        capture.open(QIODevice::ReadOnly);
        QBuffer speaker;
        speaker.open(QIODevice::WriteOnly);
        QByteArray buffer(28000, '\0');
        // One call takes at most 4096 bytes although the buffer has room for all 6000; the second
        // takes the remaining 1904 and the third finds nothing.
        QCOMPARE(RecordAndPlay::Pump(capture, speaker, buffer, 50), qint64(4096));
        QCOMPARE(capture.bytesAvailable(), qint64(6000 - 4096));
        QCOMPARE(RecordAndPlay::Pump(capture, speaker, buffer, 50), qint64(6000 - 4096));
        QCOMPARE(speaker.data().size(), 6000);
        QCOMPARE(RecordAndPlay::Pump(capture, speaker, buffer, 50), qint64(0));
    }

    void onlyWhatWasReadGoesOut()
    {
        // An earlier block left loud samples in the buffer.
        QByteArray buffer(28000, '\0');
        buffer.replace(0, 8, Samples({ 30000, 30000, 30000, 30000 }));
        // Five bytes stand behind a claim of 4000: two whole samples and half of a third, which
        // must not be counted.
        ShortReads capture(Samples({ 10, 10 }) + QByteArray(1, '\x01'), 4000);
        QBuffer speaker;
        speaker.open(QIODevice::WriteOnly);
        QCOMPARE(RecordAndPlay::Pump(capture, speaker, buffer, 50), qint64(4));
        QCOMPARE(Read(speaker.data()), (QVector<qint16> { 10, 10 }));
    }

    void nothingReadWritesNothing()
    {
        ShortReads capture(QByteArray(), 100);
        QBuffer speaker;
        speaker.open(QIODevice::WriteOnly);
        QByteArray buffer(28000, '\0');
        QCOMPARE(RecordAndPlay::Pump(capture, speaker, buffer, 50), qint64(0));
        QVERIFY(speaker.data().isEmpty());
    }
};

NVCLASS_TEST_MAIN_CORE(TestRecordAndPlay)
#include "tst_recordandplay.moc"
