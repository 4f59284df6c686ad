#include "StuckMicrophone.h"
#include "TestEnv.h"

#include "platform/WavRecorder.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr int kPieceRate = 48000;
constexpr int kFileRate = 16000;
constexpr int kPieceFrames = kPieceRate / 50; // 20 ms

QByteArray Constant(qint16 value, int frames)
{
    QByteArray piece(frames * 2, '\0');
    for (int i = 0; i < frames; ++i)
        qToLittleEndian(value, piece.data() + 2 * i);
    return piece;
}

QVector<qint16> Samples(const QString& path)
{
    QFile file(path);
    QVector<qint16> samples;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(44))
        return samples;
    const QByteArray data = file.readAll();
    for (int i = 0; i + 1 < data.size(); i += 2)
        samples << qFromLittleEndian<qint16>(data.constData() + i);
    return samples;
}

// A microphone that gives 20 ms of `value` every 20 ms, counting the
// pieces read.
class SteadyMicrophone : public QIODevice
{
public:
    SteadyMicrophone(qint16 value, std::atomic<int>* read, QObject* owner)
        : QIODevice(owner)
        , m_piece(Constant(value, kFileRate / 50))
        , m_pRead(read)
    {
        open(QIODevice::ReadOnly);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            m_bReady = true;
            emit readyRead();
        });
        timer->start(20);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!std::exchange(m_bReady, false))
            return 0;
        const qint64 size = std::min<qint64>(maxSize, m_piece.size());
        memcpy(data, m_piece.constData(), size_t(size));
        ++*m_pRead;
        return size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_piece;
    std::atomic<int>* m_pRead;
    bool m_bReady = false;
};

} // namespace

class tst_WavRecorder : public QObject
{
    Q_OBJECT

private slots:
    void sourcesAddUp_data();
    void sourcesAddUp();
    void theFileIsItsOwnersOnly_data();
    void theFileIsItsOwnersOnly();
    void theMicrophoneIsReadOnAThreadOfItsOwn();
    void aMicrophoneThatNeverOpensHoldsNothingUp();

private:
    QTemporaryDir m_files;
};

// A lesson's sound is the user's alone, also in a file that was there.
void tst_WavRecorder::theFileIsItsOwnersOnly_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("file readable by all before") << true;
}

void tst_WavRecorder::theFileIsItsOwnersOnly()
{
    QFETCH(bool, existing);
    const QString path = m_files.filePath(QStringLiteral("private-%1.wav").arg(existing));
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
            | QFile::ReadOther);
    }
    WavRecorder recorder;
    QCOMPARE(recorder.Start(path, QAudioDeviceInfo(), kFileRate), 0);
    recorder.Stop();
    QCOMPARE(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
        QFile::ReadOwner | QFile::WriteOwner);
}

void tst_WavRecorder::sourcesAddUp_data()
{
    QTest::addColumn<QVector<int>>("values");
    QTest::addColumn<int>("mixed");
    QTest::newRow("one source") << QVector<int> { 1000 } << 1000;
    QTest::newRow("two sources") << QVector<int> { 1000, -3000 } << -2000;
    QTest::newRow("three sources") << QVector<int> { 1000, 2000, 4000 } << 7000;
    QTest::newRow("too loud clips") << QVector<int> { 30000, 30000 } << 32767;
    QTest::newRow("too low clips") << QVector<int> { -30000, -30000 } << -32768;
}

// Sources that sound together are summed, at the file's rate, from where
// they began; the file is as long as the recording ran.
void tst_WavRecorder::sourcesAddUp()
{
    QFETCH(QVector<int>, values);
    QFETCH(int, mixed);
    WavRecorder recorder;
    const QString path = m_files.filePath(QStringLiteral("mix.wav"));
    QCOMPARE(recorder.Start(path, QAudioDeviceInfo(), kFileRate), 0);
    QElapsedTimer clock;
    clock.start();
    for (int piece = 0; piece < 10; ++piece) {
        for (int source = 0; source < values.size(); ++source)
            recorder.MixIn(
                source + 1, kPieceRate, Constant(qint16(values.at(source)), kPieceFrames));
    }
    QTRY_VERIFY(clock.elapsed() >= 300);
    recorder.Stop();
    const QVector<qint16> samples = Samples(path);
    QVERIFY2(samples.size() >= kFileRate * 3 / 10, qPrintable(QString::number(samples.size())));
    // 200 ms of sound from the start (the pieces came at once), silence after.
    const int sounding = kFileRate / 5;
    QCOMPARE(samples.mid(0, sounding), QVector<qint16>(sounding, qint16(mixed)));
    QCOMPARE(samples.mid(sounding, kFileRate / 10), QVector<qint16>(kFileRate / 10, 0));
}

// What the microphone gives is in the file, read away from the caller's
// thread.
void tst_WavRecorder::theMicrophoneIsReadOnAThreadOfItsOwn()
{
    std::atomic<int> read { 0 };
    std::atomic<QThread*> reading { nullptr };
    WavRecorder recorder([&](QObject* owner) {
        reading = QThread::currentThread();
        return new SteadyMicrophone(1234, &read, owner);
    });
    const QString path = m_files.filePath(QStringLiteral("microphone.wav"));
    QCOMPARE(recorder.Start(path, QAudioDeviceInfo(), kFileRate), 0);
    // A second of pieces, and the half second the mix waits for late ones.
    QTRY_VERIFY(read >= 75);
    recorder.Stop();
    QVERIFY(reading != nullptr && reading != QThread::currentThread());
    const QVector<qint16> samples = Samples(path);
    QVERIFY2(samples.count(qint16(1234)) >= kFileRate / 2,
        qPrintable(QStringLiteral("%1 of %2 samples are the microphone's")
                       .arg(samples.count(qint16(1234)))
                       .arg(samples.size())));
}

// A sound server that never tells the microphone's stream is ready keeps
// the device opening for good: the recording starts and ends all the same,
// with the others' sound in it, and the reader goes once the opening ends.
void tst_WavRecorder::aMicrophoneThatNeverOpensHoldsNothingUp()
{
    nvclass::test::StuckMicrophone microphone;
    WavRecorder recorder(microphone.Opener());
    const QString path = m_files.filePath(QStringLiteral("stuck.wav"));
    QCOMPARE(recorder.Start(path, QAudioDeviceInfo(), kFileRate), 0);
    QVERIFY(microphone.OpensApart());
    for (int piece = 0; piece < 10; ++piece)
        recorder.MixIn(1, kPieceRate, Constant(qint16(777), kPieceFrames));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("device is still opening"));
    recorder.Stop();
    // The other's 200 ms, where they came.
    QCOMPARE(Samples(path).count(qint16(777)), kFileRate / 5);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device cannot be read"));
    microphone.Answer();
    QTRY_VERIFY(microphone.Gone());
}

NVCLASS_TEST_MAIN_CORE(tst_WavRecorder)
#include "tst_wavrecorder.moc"
