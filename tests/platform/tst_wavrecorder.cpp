#include "TestEnv.h"

#include "platform/WavRecorder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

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

} // namespace

class tst_WavRecorder : public QObject
{
    Q_OBJECT

private slots:
    void sourcesAddUp_data();
    void sourcesAddUp();
    void theFileIsItsOwnersOnly_data();
    void theFileIsItsOwnersOnly();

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

NVCLASS_TEST_MAIN_CORE(tst_WavRecorder)
#include "tst_wavrecorder.moc"
