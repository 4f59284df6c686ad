#include "FuzzTarget.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>

// Feeds every checked-in seed of one fuzz target's corpus to the target, so
// that the corpus runs in the ordinary suite under any compiler, and a seed
// that once found a fault keeps guarding against it.
class TestFuzzSeeds : public QObject
{
    Q_OBJECT

private slots:
    void seedIsHandled_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(NVCLASS_FUZZ_CORPUS));
        const QFileInfoList seeds = corpus.entryInfoList(QDir::Files, QDir::Name);
        if (seeds.isEmpty())
            QFAIL(qPrintable(QStringLiteral("no seeds in %1").arg(corpus.path())));
        for (const QFileInfo& seed : seeds)
            QTest::newRow(qPrintable(seed.fileName())) << seed.filePath();
    }

    void seedIsHandled()
    {
        QFETCH(QString, path);
        QFile seed(path);
        QVERIFY(seed.open(QIODevice::ReadOnly));
        const QByteArray bytes = seed.readAll();
        QCOMPARE(LLVMFuzzerTestOneInput(
                     reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())),
            0);
    }
};

NVCLASS_TEST_MAIN(TestFuzzSeeds)
#include "SeedRunner.moc"
