/*
 * Checks small helpers against the real platform: text elision, identifiers, system texts, loading
 * a shared library, and two ways of removing folders. The removal tests build real files under the
 * documents path, call the removal, and then look at the disk as well as at the return value. Both
 * removals must stay below the NvClass folder, but they differ on a missing target: removeDirPath
 * reports failure and DataManager::DelDir success.
 */
#include "TestEnv.h"

#include "core/AppNativeProperty.h"
#include "core/DynamicLibrary.h"
#include "core/FileRemoval.h"
#include "core/Utilities.h"
#include "data/DataManager.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSet>

class TestUtilities : public QObject
{
    Q_OBJECT

    QString dataRoot() const
    {
        return AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass");
    }

    // QFile does not create missing folders, so the parent is made first. A failed QVERIFY leaves
    // this helper and not the calling test, which runs on although marked as failed.
    static void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void elideAtTheLimit()
    {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(14);
        const QString text = QStringLiteral("王小明同学 Wang Xiaoming");
        // The measured width is the limit itself, so the calls below try one pixel above it, the
        // limit and one pixel under it.
        const int width = QFontMetrics(font).horizontalAdvance(text);
        QCOMPARE(ElideToWidth(font, text, width + 1), text);
        QCOMPARE(ElideToWidth(font, text, width), text); // exactly fits
        const QString elided = ElideToWidth(font, text, width - 1);
        QVERIFY(elided.endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(font).horizontalAdvance(elided) <= width - 1);
    }

    void uuidsAreBareAndUnique()
    {
        // Lower-case hex in groups of 8, 4, 4, 4 and 12; the anchors reject the braces that
        // QUuid::toString() adds by default.
        const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i) {
            const QString uuid = NewUuidString();
            QVERIFY2(form.match(uuid).hasMatch(), qPrintable(uuid));
            seen.insert(uuid);
        }
        QCOMPARE(seen.size(), 100);
    }

    void systemTextsAreHonest()
    {
        QVERIFY(!OsVersionString().isEmpty());
        QVERIFY(MachineTypeName().contains(QSysInfo::currentCpuArchitecture()));
    }

    void dynamicLibrary()
    {
        DynamicLibrary missing(QStringLiteral("/nonexistent/libnothing.so"));
        QVERIFY(!missing.IsLoaded());
        QCOMPARE(missing.Resolve("cos"), nullptr);
        DynamicLibrary libm(QStringLiteral("libm.so.6"));
        QVERIFY(libm.IsLoaded());
        QVERIFY(libm.Resolve("cos"));
        QCOMPARE(libm.Resolve("no_such_symbol_here"), nullptr);
    }

    void removeRefusesPathsOutsideTheDataFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "courlist";
        QTest::newRow("the data folder itself") << "<root>";
        // This path starts with the same characters as the data folder, so a prefix check without
        // the separator would let it through.
        QTest::newRow("a sibling of the data folder") << "<root>-other/file";
        // Starts inside the data folder by its text; the .. has to be resolved before the bounds
        // are judged.
        QTest::newRow("climbing out") << "<root>/../precious";
        QTest::newRow("the home folder") << "<home>";
    }

    void removeRefusesPathsOutsideTheDataFolder()
    {
        QFETCH(QString, path);
        path.replace(QStringLiteral("<root>"), dataRoot())
            .replace(QStringLiteral("<home>"), QDir::homePath());
        const QString precious
            = AppNativeProperty::GetDocumentsPath() + QStringLiteral("/precious");
        // The targets must exist, or a refusal could not be told from a failure to find them.
        touch(precious);
        touch(dataRoot() + QStringLiteral("-other/file"));
        QVERIFY(!removeDirPath(path));
        QVERIFY(QFile::exists(precious));
        QVERIFY(QFile::exists(dataRoot() + QStringLiteral("-other/file")));
    }

    void removeDeletesInsideTheDataFolder()
    {
        const QString folder = dataRoot() + QStringLiteral("/courlist");
        touch(folder + QStringLiteral("/avatar/1.png"));
        touch(dataRoot() + QStringLiteral("/NvClassDebug.log"));
        QVERIFY(removeDirPath(folder));
        QVERIFY(!QDir(folder).exists());
        QVERIFY(removeDirPath(dataRoot() + QStringLiteral("/NvClassDebug.log")));
        QVERIFY(!QFile::exists(dataRoot() + QStringLiteral("/NvClassDebug.log")));
        QVERIFY(!removeDirPath(dataRoot() + QStringLiteral("/absent"))); // reported, not claimed
    }

    // The data layer's folder removal: the same bounds, and a folder that is
    // not there counts as removed.
    void theLessonsFolderRemoval()
    {
        const QString folder = dataRoot() + QStringLiteral("/lesson");
        // QDir leaves dot files out of a plain listing, and one left behind would keep the folder
        // from being removed.
        touch(folder + QStringLiteral("/pages/.hidden"));
        QVERIFY(DataManager::DelDir(folder));
        QVERIFY(!QDir(folder).exists());
        QVERIFY(DataManager::DelDir(folder));
        const QString outside = AppNativeProperty::GetDocumentsPath() + QStringLiteral("/keep");
        touch(outside + QStringLiteral("/file"));
        QVERIFY(!DataManager::DelDir(outside));
        QVERIFY(QFile::exists(outside + QStringLiteral("/file")));
    }
};

NVCLASS_TEST_MAIN(TestUtilities)
#include "tst_utilities.moc"
