/*
 * Builds small WAVE files byte by byte and checks how WavSource opens and reads them. Format makes
 * the body of a format chunk, Riff wraps chunks into a whole file, and Write puts the bytes on
 * disk and hands back the path that a WavSource is then given. The broken inputs come from the
 * same helpers, with a wrong field, a swapped order or a cut.
 */
#include "TestEnv.h"

#include "core/Resources.h"
#include "platform/WavSource.h"

#include <QDataStream>
#include <QtEndian>
#include <QTemporaryDir>

namespace {

// Riff works out the size field from the body. The id is written as it stands, so it must be four
// characters, with a space to fill it up as in "fmt ".
struct Chunk
{
    QByteArray id;
    QByteArray body;
};

QByteArray Format(quint16 code, quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, and WAVE fields are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out << code << channels << rate << quint32(rate * channels * bits / 8)
        << quint16(channels * bits / 8) << bits;
    return body;
}

QByteArray Riff(const QList<Chunk>& chunks)
{
    QByteArray body("WAVE");
    for (const Chunk& chunk : chunks) {
        QByteArray size(4, '\0');
        qToLittleEndian(quint32(chunk.body.size()), size.data());
        body += chunk.id + size + chunk.body;
        // An odd body gets a padding byte that its own size field leaves out but the RIFF size
        // counts: "tail!" would be stored as size 5 and take 6 bytes.
        if (chunk.body.size() & 1)
            body += '\0';
    }
    QByteArray size(4, '\0');
    qToLittleEndian(quint32(body.size()), size.data());
    return "RIFF" + size + body;
}

} // namespace

// The test sound's reader: only the samples come out, the header and the
// chunks around them never do, and what is no PCM WAVE does not open.
class TestWavSource : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Write(const QByteArray& bytes)
    {
        // Each call gets a new file name, so no test row reads what another wrote.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("%1.wav").arg(++n));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private slots:
    void onlyTheSamplesAreRead()
    {
        const QByteArray samples("\x01\x02\x03\x04\x05\x06", 6);
        const QString path
            = Write(Riff({ { "fmt ", Format(1, 1, 22050, 16) }, { "LIST", QByteArray("INFOjunk!") },
                { "data", samples }, { "id3 ", QByteArray("tail") } }));
        WavSource sound(path);
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.Format().sampleRate(), 22050);
        QCOMPARE(sound.Format().channelCount(), 1);
        QCOMPARE(sound.Format().sampleSize(), 16);
        QCOMPARE(sound.Format().sampleType(), QAudioFormat::SignedInt);
        QCOMPARE(sound.bytesAvailable(), qint64(6));
        QCOMPARE(sound.readAll(), samples);
        QCOMPARE(sound.read(16), QByteArray());
        // Opening again starts from the first sample.
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.read(2), samples.left(2));
    }

    void theShippedTestSoundIsSixteenKilohertzMono()
    {
        RegisterResources();
        WavSource sound(QStringLiteral(":/resource/avtest/test.wav"));
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.Format().sampleRate(), 16000);
        QCOMPARE(sound.Format().channelCount(), 1);
        // Three seconds of two-byte samples: 96000 bytes.
        QCOMPARE(sound.bytesAvailable(), qint64(16000 * 2 * 3));
    }

    void whatIsNoPcmWaveDoesNotOpen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no RIFF") << QByteArray("JUNKxxxxWAVEfmt ");
        QTest::newRow("float samples")
            << Riff({ { "fmt ", Format(3, 1, 16000, 32) }, { "data", QByteArray(8, 'x') } });
        QTest::newRow("no format before the samples")
            << Riff({ { "data", QByteArray(8, 'x') }, { "fmt ", Format(1, 1, 16000, 16) } });
        QTest::newRow("no channels")
            << Riff({ { "fmt ", Format(1, 0, 16000, 16) }, { "data", QByteArray(8, 'x') } });
        // Nine bytes are three whole 24-bit samples, so only the sample size can be the reason to
        // refuse.
        QTest::newRow("24-bit") << Riff(
            { { "fmt ", Format(1, 1, 16000, 24) }, { "data", QByteArray(9, 'x') } });
        // 12 bytes of RIFF header and 8 of chunk header leave 10 of the format's 16.
        QTest::newRow("cut inside the format")
            << Riff({ { "fmt ", Format(1, 1, 16000, 16) } }).left(30);
    }

    void whatIsNoPcmWaveDoesNotOpen()
    {
        QFETCH(QByteArray, bytes);
        WavSource sound(Write(bytes));
        QVERIFY(!sound.open(QIODevice::ReadOnly));
        QVERIFY(!sound.isOpen());
    }

    void aDataChunkLongerThanTheFileEndsWithTheFile()
    {
        QByteArray bytes = Riff({ { "fmt ", Format(1, 1, 8000, 16) }, { "data", "abcd" } });
        // The last eight bytes are the data chunk's size and "abcd". This holds only while the
        // body is even, since padding would shift the size field.
        qToLittleEndian(quint32(1000000), bytes.data() + bytes.size() - 8);
        WavSource sound(Write(bytes));
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.readAll(), QByteArray("abcd"));
    }

    void itIsReadOnly()
    {
        // The file itself is valid, so the refusal comes from the mode alone.
        WavSource sound(Write(Riff({ { "fmt ", Format(1, 1, 8000, 16) }, { "data", "ab" } })));
        QVERIFY(!sound.open(QIODevice::ReadWrite));
    }
};

NVCLASS_TEST_MAIN_CORE(TestWavSource)
#include "tst_wavsource.moc"
