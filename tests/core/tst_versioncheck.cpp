/*
 * Writes update descriptions to property files and checks VersionCheck's answer, 1 for an update
 * and 0 for none, together with what it leaves in the Profile. Evaluate reads the file, compares
 * its version with the running one and fills the address, message and force flag in the same call.
 * A missing file, an empty version and one with fewer than three numbers give 0, as does an older
 * one.
 */
#include "TestEnv.h"

#include "app/Profile.h"
#include "core/VersionCheck.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

class TestVersionCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    // A new file each time: QSettings caches what it read per path.
    QString write(const QString& text)
    {
        const QString path
            = m_dir.filePath(QStringLiteral("narvi-mac-%1.properties").arg(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        return path;
    }

private slots:
    void initTestCase() { SetUserDefaultsFile(m_dir.filePath(QStringLiteral("defaults.ini"))); }

    void publishedVersions_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<int>("answer");
        // These rows hold while the running version is 2.0.3: that number gives 0 and 2.0.4 gives
        // 1. Raising the program's version means revising them.
        QTest::newRow("same version") << "2.0.3" << 0;
        QTest::newRow("a fourth number is ignored") << "2.0.3.9" << 0;
        QTest::newRow("next patch") << "2.0.4" << 1;
        QTest::newRow("next minor") << "2.1.0" << 1;
        QTest::newRow("older") << "1.9.9" << 0;
        // Reads as 0.0.4, which is older than 2.0.3.
        QTest::newRow("leading letter makes the first number 0") << "v2.0.4" << 0;
        QTest::newRow("two parts") << "3.0" << 0;
        QTest::newRow("empty") << "" << 0;
        // Compared number by number: the two-digit patch no longer wins.
        QTest::newRow("2.0.13 is newer") << "2.0.13" << 1;
        // The first number settles it, 1 against 2, whatever follows.
        QTest::newRow("1.10.4 is older") << "1.10.4" << 0;
    }

    void publishedVersions()
    {
        QFETCH(QString, published);
        QFETCH(int, answer);
        Profile profile(QString(), true);
        QCOMPARE(VersionCheck::Evaluate(
                     write(QStringLiteral("update.version=%1\n").arg(published)), profile),
            answer);
    }

    void orderIsComponentwise()
    {
        VersionCheck::Version a;
        VersionCheck::Version b;
        QVERIFY(VersionCheck::ParseVersion(QStringLiteral("2.0.13"), &a));
        // The second number decides, 1 against 0, and the patch, 2 against 13, no longer matters.
        QVERIFY(VersionCheck::ParseVersion(QStringLiteral("2.1.2"), &b));
        QVERIFY(VersionCheck::IsNewer(b, a));
        QVERIFY(!VersionCheck::IsNewer(a, b));
    }

    void descriptionFillsTheProfile_data()
    {
        QTest::addColumn<QString>("force");
        QTest::addColumn<bool>("forced");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("capitals") << "TRUE" << true;
        QTest::newRow("yes is not true") << "yes" << false;
        QTest::newRow("1 is not true") << "1" << false;
    }

    void descriptionFillsTheProfile()
    {
        QFETCH(QString, force);
        QFETCH(bool, forced);
        Profile profile(QString(), true);
        // The comma in the message is a list separator to QSettings and the bar is not, yet both
        // must come back unchanged.
        const QString file = write(QStringLiteral(
            "update.version=2.0.4\nupdate.server.url=https://h/dl/NvClass-2.0.4.deb\n"
            "update.message=更快|更稳,更好\nupdate.force=%1\n")
                                       .arg(force));
        QCOMPARE(VersionCheck::Evaluate(file, profile), 1);
        QCOMPARE(
            profile.m_strUpdateServerUrl.get(), QStringLiteral("https://h/dl/NvClass-2.0.4.deb"));
        QCOMPARE(profile.m_strUpdateMessage.get(), QStringLiteral("更快|更稳,更好"));
        QCOMPARE(profile.m_bForceUpdate.load(), forced);
    }

    void missingFileMeansNoUpdate()
    {
        // No earlier description has touched this Profile, so the checks show that a missing file
        // adds nothing to it.
        Profile profile(QString(), true);
        QCOMPARE(VersionCheck::Evaluate(m_dir.filePath(QStringLiteral("absent")), profile), 0);
        QVERIFY(profile.m_strUpdateServerUrl.get().isEmpty());
        QVERIFY(profile.m_strUpdateMessage.get().isEmpty());
        QVERIFY(!profile.m_bForceUpdate);
    }
};

NVCLASS_TEST_MAIN_CORE(TestVersionCheck)
#include "tst_versioncheck.moc"
