/*
 * Each row fills a new temporary folder with four files whose modification times are set back,
 * trims it under the row's two limits, and checks both the number of files removed and the names
 * left. Sizes are walked from the newest file to the oldest, so a row's result follows from the
 * running total.
 */
#include "TestEnv.h"

#include "core/PictureCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The chat picture folder stays within its size and age, emptied oldest
// first.
class TestPictureCache : public QObject
{
    Q_OBJECT

    // A file of `kib` KiB written `daysAgo` days ago.
    static bool Put(const QString& folder, const QString& name, int kib, double daysAgo)
    {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(kib * 1024, 'p')) != kib * 1024
            || !file.flush())
            return false;
        // The time is set after the flush, since bytes still buffered would be written later and
        // make the file new again. Parts of a day count: 0.1 gives 8640 seconds.
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(qint64(-daysAgo * 86400));
        return file.setFileTime(when, QFileDevice::FileModificationTime);
    }

private slots:
    void theOldestGoFirst_data()
    {
        // Files, newest first in the names' order: a (0.1 days), b (1), c (2.5), d (3).
        QTest::addColumn<QList<int>>("sizesKiB");
        QTest::addColumn<int>("maxKiB");
        QTest::addColumn<int>("maxAgeDays");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("within both limits") << QList<int> { 10, 10, 10, 10 } << 100 << 30
                                            << QStringList { "a", "b", "c", "d" };
        // a and b make 20 KiB; c would bring the total to 30, over 25, so c and d go.
        QTest::newRow("over the size: the oldest go")
            << QList<int> { 10, 10, 10, 10 } << 25 << 30 << QStringList { "a", "b" };
        // Once one does not fit, no older one stays, however small.
        QTest::newRow("a small old file does not jump the queue")
            << QList<int> { 10, 20, 1, 1 } << 25 << 30 << QStringList { "a" };
        // The limit is 172800 seconds; c, at 216000, is past it although the size limit has room.
        QTest::newRow("over the age") << QList<int> { 10, 10, 10, 10 } << 100 << 2
                                      << QStringList { "a", "b" };
        QTest::newRow("even the newest, when it alone is too large")
            << QList<int> { 30, 10, 10, 10 } << 25 << 30 << QStringList {};
    }

    void theOldestGoFirst()
    {
        QFETCH(QList<int>, sizesKiB);
        QFETCH(int, maxKiB);
        QFETCH(int, maxAgeDays);
        QFETCH(QStringList, kept);
        QTemporaryDir folder;
        const QStringList names { "a", "b", "c", "d" };
        const QList<double> ages { 0.1, 1, 2.5, 3 };
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(Put(folder.path(), names.at(i), sizesKiB.at(i), ages.at(i)));
        // Widened before multiplying, so the products are not computed in int.
        const PictureCache cache(qint64(maxKiB) * 1024, qint64(maxAgeDays) * 86400);
        // Trim returns how many files it removed.
        QCOMPARE(cache.Trim(folder.path()), names.size() - kept.size());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
    }

    void aMissingFolderIsNothingToTrim()
    {
        QCOMPARE(PictureCache().Trim(QStringLiteral("/nonexistent/chatImage")), 0);
    }
};

NVCLASS_TEST_MAIN_CORE(TestPictureCache)
#include "tst_picturecache.moc"
