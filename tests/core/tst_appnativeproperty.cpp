/*
 * Checks how AppNativeProperty reads and writes its settings, against a real INI file in a
 * temporary folder. Before each case init() removes that file and points the user defaults at it.
 * The cases then plant raw values with writeRaw() and ask the getters, or call the setters and
 * look at the file with readRaw(), so that the stored format is tested apart from the class's own
 * reading of it.
 */
#include "TestEnv.h"

#include "core/AppNativeProperty.h"
#include "platform/UserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>

// The native settings are read from an INI file that older and newer
// clients share, so key names and value mappings are part of the format.
class TestAppNativeProperty : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString storeFile() const { return m_dir.filePath(QStringLiteral("NvClass.ini")); }

    // The settings object lives for this call only, so the change is handed over before the class
    // under test reads it.
    void writeRaw(const QString& key, const QVariant& value)
    {
        QSettings store(storeFile(), QSettings::IniFormat);
        store.setValue(key, value);
    }

    QVariant readRaw(const QString& key)
    {
        return QSettings(storeFile(), QSettings::IniFormat).value(key);
    }

private slots:
    // Qt Test runs this before every test function and every data row, so no row sees what an
    // earlier one stored. Removing a file that does not exist yet simply fails, which is fine
    // here.
    void init()
    {
        QFile::remove(storeFile());
        SetUserDefaultsFile(storeFile());
    }

    // With nothing stored, the getters have to supply the defaults themselves. The record folder
    // has no fixed default: it falls back to the data path, which is why that is set first.
    void firstStartDefaults()
    {
        AppNativeProperty property;
        property.m_strDataPath = QStringLiteral("/data/NvClass/");
        QCOMPARE(property.GetCurveOptimizeFlag(), 1);
        QCOMPARE(property.GetLogDebugFlag(), 2);
        QCOMPARE(property.GetAudioRecordPath(), QStringLiteral("/data/NvClass/"));
        QCOMPARE(AppNativeProperty::GetUserGuideCode(4), 0);
        QCOMPARE(AppNativeProperty::GetUserGuideCode(5), 0);
        QCOMPARE(property.m_dwKeepAliveTimeout.load(), 40000);
        QCOMPARE(property.m_dwHistoryPageSize.load(), 15);
        QCOMPARE(property.m_dwMaxMarks.load(), 50);
        QCOMPARE(property.m_dwMarkInterval.load(), 3);
    }

    // Text that is not a number ends up like 0, and both 0 and values above 2 read as off (2). A
    // negative number is the exception and comes through unchanged.
    void logFlagMapping_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("1 switches logging on") << "1" << 1;
        QTest::newRow("2 is off") << "2" << 2;
        QTest::newRow("0 reads as off") << "0" << 2;
        QTest::newRow("3 reads as off") << "3" << 2;
        QTest::newRow("not a number reads as off") << "yes" << 2;
        QTest::newRow("empty reads as off") << "" << 2;
        QTest::newRow("negative is kept") << "-1" << -1;
    }

    void logFlagMapping()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        writeRaw(QStringLiteral("LOG_DEBUG_FLAG_KEY"), stored);
        AppNativeProperty property;
        QCOMPARE(property.GetLogDebugFlag(), expected);
    }

    // Unlike the log flag, this one defaults to on: 3 and an empty text give 1. A 0 is not
    // replaced, so "abc", which counts as 0, gives 0 here where the log flag would give 2.
    void curveFlagMapping_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("1 is on") << "1" << 1;
        QTest::newRow("2 is off") << "2" << 2;
        QTest::newRow("3 reads as on") << "3" << 1;
        QTest::newRow("empty reads as on") << "" << 1;
        QTest::newRow("0 is kept") << "0" << 0;
        QTest::newRow("not a number counts as 0") << "abc" << 0;
        QTest::newRow("negative is kept") << "-4" << -4;
    }

    void curveFlagMapping()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        writeRaw(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY"), stored);
        AppNativeProperty property;
        QCOMPARE(property.GetCurveOptimizeFlag(), expected);
    }

    // Both flags are read, changed in the file behind the object's back, and read again. The log
    // flag stays at 1, while the curve flag goes from 0 to the new 2, since a cached 0 cannot be
    // told from a value not read yet.
    void flagsAreCachedButZeroIsReadAgain()
    {
        writeRaw(QStringLiteral("LOG_DEBUG_FLAG_KEY"), QStringLiteral("1"));
        writeRaw(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY"), QStringLiteral("0"));
        AppNativeProperty property;
        QCOMPARE(property.GetLogDebugFlag(), 1);
        QCOMPARE(property.GetCurveOptimizeFlag(), 0);
        writeRaw(QStringLiteral("LOG_DEBUG_FLAG_KEY"), QStringLiteral("2"));
        writeRaw(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY"), QStringLiteral("2"));
        QCOMPARE(property.GetLogDebugFlag(), 1); // cached
        QCOMPARE(property.GetCurveOptimizeFlag(), 2); // 0 means "not read yet"
    }

    // The flags are set to the opposite of their defaults (log 2, curve 1), so a setter that did
    // nothing would be noticed. The path holds Chinese characters to show that they survive the
    // INI file.
    void settersWriteDecimalTextUnderTheKnownKeys()
    {
        AppNativeProperty property;
        property.SetLogDebugFlag(1);
        property.SetCurveOptimizeFlag(2);
        property.SetAudioRecordPath(QStringLiteral("/home/me/录音"));
        // Roles 4 and 6 use different keys, so the 3 and the 7 must both still be there
        // afterwards.
        AppNativeProperty::SetUserGuideCode(4, 3);
        AppNativeProperty::SetUserGuideCode(6, 7);
        QCOMPARE(readRaw(QStringLiteral("LOG_DEBUG_FLAG_KEY")).toString(), QStringLiteral("1"));
        QCOMPARE(
            readRaw(QStringLiteral("DIVOZO_OPTIMIZE_FLAG_KEY")).toString(), QStringLiteral("2"));
        QCOMPARE(readRaw(QStringLiteral("AUDIO_RECORD_PATH_KEY")).toString(),
            QStringLiteral("/home/me/录音"));
        QCOMPARE(readRaw(QStringLiteral("TEA_USER_GUIDE_KEY")).toInt(), 3);
        QCOMPARE(readRaw(QStringLiteral("STU_USER_GUIDE_KEY")).toInt(), 7);
        QCOMPARE(property.GetLogDebugFlag(), 1);
        QCOMPARE(property.GetCurveOptimizeFlag(), 2);
    }

    // Role 4 has a key of its own; 5, 6 and 7 share the other.
    void userGuideKeyFollowsTheRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("key");
        QTest::newRow("teaching side") << 4 << "TEA_USER_GUIDE_KEY";
        QTest::newRow("student") << 5 << "STU_USER_GUIDE_KEY";
        QTest::newRow("auditor") << 6 << "STU_USER_GUIDE_KEY";
        QTest::newRow("listener") << 7 << "STU_USER_GUIDE_KEY";
    }

    void userGuideKeyFollowsTheRole()
    {
        QFETCH(int, role);
        QFETCH(QString, key);
        writeRaw(key, 2);
        QCOMPARE(AppNativeProperty::GetUserGuideCode(role), 2);
        // The second value must be seen at once, so the code may not be cached, and a negative one
        // reads as 0.
        writeRaw(key, -5);
        QCOMPARE(AppNativeProperty::GetUserGuideCode(role), 0);
    }

    // Goes from the weakest source to the strongest, leaving the weaker ones set: the data path,
    // then the stored folder, then the one set for this run. One object serves throughout, so a
    // folder cached at the first call would fail the second check.
    void recordFolderPrecedence()
    {
        AppNativeProperty property;
        property.m_strDataPath = QStringLiteral("/data/");
        QCOMPARE(property.GetAudioRecordPath(), QStringLiteral("/data/"));
        writeRaw(QStringLiteral("AUDIO_RECORD_PATH_KEY"), QStringLiteral("/stored/"));
        QCOMPARE(property.GetAudioRecordPath(), QStringLiteral("/stored/"));
        property.m_strAudioRecordPath = QStringLiteral("/this-run/");
        QCOMPARE(property.GetAudioRecordPath(), QStringLiteral("/this-run/"));
    }

    void defaultStoreLivesInTheConfigFolder()
    {
        // Drops the file set by init(), which sets it again before the next case. The default path
        // must then lie under the test's temporary home.
        SetUserDefaultsFile(QString());
        QVERIFY(UserDefaultsFile().endsWith(QStringLiteral("/NvClass.ini")));
        QVERIFY(UserDefaultsFile().startsWith(nvclass::test::TestHome()));
    }
};

NVCLASS_TEST_MAIN_CORE(TestAppNativeProperty)
#include "tst_appnativeproperty.moc"
