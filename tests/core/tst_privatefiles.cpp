/*
 * Checks modes on real files in one temporary folder that all the tests share, so each works under
 * names of its own. The tests go from making folders, through opening and replacing files, to the
 * settings store that is built on both. Where something already exists, it is first given a wider
 * mode, so that a mode left alone and a mode narrowed give different results.
 */
#include "TestEnv.h"

#include "core/PrivateFiles.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sys/stat.h>

using nvclass::test::ModeOf;

// The client's own folders are 0700 and its files 0600 from the moment
// they exist, whatever the process's umask lets through by default.
class TestPrivateFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    mode_t m_umask = 0;

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // Leaves a file of mode 0644, as an older or foreign program might. A QVERIFY that fails in
    // here returns from this helper alone: the failure is recorded, but the calling test runs on.
    static void writeWide(const QString& file, const QByteArray& content)
    {
        QFile wide(file);
        QVERIFY(wide.open(QIODevice::WriteOnly));
        wide.write(content);
        wide.close();
        QVERIFY(wide.setPermissions(
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }

private slots:
    // With 022 a plainly made folder gets 0755 and a plainly made file 0644, so 0700 and 0600 have
    // to come from PrivateFiles. Under a runner's 077 the tests would pass without it. The mask
    // belongs to the whole process, hence the restore in cleanupTestCase.
    void initTestCase() { m_umask = ::umask(022); } // the usual one, whatever the runner has
    void cleanupTestCase() { ::umask(m_umask); }

    void foldersAreMadeForTheOwnerOnly()
    {
        QDir().mkpath(path(QStringLiteral("shared")));
        // 0705 is neither the private mode nor the one the umask would give, so a change in either
        // direction shows in the comparison with `before`.
        QFile::setPermissions(path(QStringLiteral("shared")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther);
        const int before = ModeOf(path(QStringLiteral("shared")));
        QVERIFY(PrivateFiles::MakeFolder(path(QStringLiteral("shared/NvClass/courlist/avatar"))));
        // Three levels are missing and all three must be private, not just the last one.
        for (const char* made :
            { "shared/NvClass", "shared/NvClass/courlist", "shared/NvClass/courlist/avatar" })
            QCOMPARE(ModeOf(path(QLatin1String(made))), 0700);
        QCOMPARE(ModeOf(path(QStringLiteral("shared"))), before); // not ours to change
        QVERIFY(PrivateFiles::MakeFolder(path(QStringLiteral("shared/NvClass")))); // exists: fine
    }

    void aFolderWhereAFileIsFails()
    {
        writeWide(path(QStringLiteral("plain")), "x");
        // An existing path counts as success only if it is a folder; a file also blocks whatever
        // is asked for below it.
        QVERIFY(!PrivateFiles::MakeFolder(path(QStringLiteral("plain"))));
        QVERIFY(!PrivateFiles::MakeFolder(path(QStringLiteral("plain/below"))));
    }

    void filesAreMadeOrNarrowedForTheOwnerOnly()
    {
        const QString fresh = path(QStringLiteral("fresh.log"));
        QFile file(fresh);
        // The mode is read while the file is still open and empty, so it is private before the
        // first line is written.
        QVERIFY(PrivateFiles::OpenForWriting(file, QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(ModeOf(fresh), 0600);
        file.write("line\n");
        file.close();

        const QString older = path(QStringLiteral("older.log"));
        // Opening an existing file for appending does not change its mode by itself; 0644 has to
        // become 0600 as part of OpenForWriting.
        writeWide(older, "kept\n");
        QCOMPARE(ModeOf(older), 0644);
        QFile again(older);
        QVERIFY(PrivateFiles::OpenForWriting(again, QIODevice::WriteOnly | QIODevice::Append));
        again.write("more\n");
        again.close();
        QCOMPARE(ModeOf(older), 0600);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("kept\nmore\n")); // narrowing keeps the content
    }

    // A downloaded file takes its name whole, and private, in one step;
    // until then the older file stays as it was. A folder under the name is
    // refused before any body is written; one that takes the name meanwhile
    // fails the move, which leaves no temporary behind.
    void aReplacedFileAppearsWholeAndForTheOwnerOnly_data()
    {
        QTest::addColumn<QString>("inTheWay"); // "", "file", "folder" or "folder later"
        QTest::newRow("new name") << QString();
        QTest::newRow("over a wider older file") << QStringLiteral("file");
        QTest::newRow("a folder holds the name") << QStringLiteral("folder");
        QTest::newRow("a folder takes the name meanwhile") << QStringLiteral("folder later");
    }

    void aReplacedFileAppearsWholeAndForTheOwnerOnly()
    {
        QFETCH(QString, inTheWay);
        // m_dir outlives the rows, so each row works in a folder named after its own value and
        // finds no page.png from the row before.
        const QString folder = path(QStringLiteral("replace-") + QString::number(qHash(inTheWay)));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/page.png");
        if (inTheWay == QLatin1String("file"))
            writeWide(target, "old");
        if (inTheWay == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        QTemporaryFile file;
        const bool opened = PrivateFiles::OpenBeside(file, target);
        QCOMPARE(opened, inTheWay != QLatin1String("folder"));
        if (!opened) {
            // Hidden files are listed too, as a temporary file could have a dotted name. The
            // folder called page.png is not a file and does not count.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        file.write("new body");
        QVERIFY(file.flush());
        // The new body is on disk by now, yet the target must be as it was: a file in the "file"
        // row, absent in the others.
        QCOMPARE(QFileInfo(target).isFile(), inTheWay == QLatin1String("file"));
        // Before the move the older file keeps its 0644, while any other file here, the temporary
        // one included, must already be 0600.
        for (const QFileInfo& each : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            QCOMPARE(ModeOf(each.filePath()), each.filePath() == target ? 0644 : 0600);
        file.close();
        // From here the file is no longer the QTemporaryFile's to delete: MoveIntoPlace either
        // gives it the target's name or removes it.
        file.setAutoRemove(false);
        // Made after OpenBeside has accepted the target, so the move itself has to notice the
        // folder.
        if (inTheWay == QLatin1String("folder later"))
            QVERIFY(QDir().mkpath(target));
        const bool moved = PrivateFiles::MoveIntoPlace(file.fileName(), target);
        QCOMPARE(moved, inTheWay != QLatin1String("folder later"));
        if (!moved) {
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        // The mode comes from the new file, so replacing a 0644 file does not pass its mode on.
        QCOMPARE(ModeOf(target), 0600);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("new body"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "page.png" });
    }

    void aFileThatCannotBeMadeSaysWhy()
    {
        QFile file(path(QStringLiteral("absent-folder/x.log")));
        // OpenForWriting does not make missing parent folders. ModeOf gives -1 for a path that
        // does not exist, which shows that nothing was created.
        QVERIFY(!PrivateFiles::OpenForWriting(file, QIODevice::WriteOnly));
        QVERIFY(!file.errorString().isEmpty());
        QCOMPARE(ModeOf(file.fileName()), -1);
    }

    // The settings store: its folder and file stay private across the
    // rewrites QSettings makes on every change.
    void theSettingsStoreIsTheOwnersOnly()
    {
        // Neither folder exists yet; both have to be there, and private, after the first value is
        // stored.
        const QString store = path(QStringLiteral("config/NvClass/NvClass.ini"));
        SetUserDefaultsFile(store);
        SetUserDefaultsText(QStringLiteral("LOGIN_USER_NAME"), QStringLiteral("student1"));
        QCOMPARE(ModeOf(path(QStringLiteral("config"))), 0700);
        QCOMPARE(ModeOf(path(QStringLiteral("config/NvClass"))), 0700);
        QCOMPARE(ModeOf(store), 0600);
        // One changed value and one removed key are two more rewrites, and neither may bring back
        // the umask's 0644.
        SetUserDefaultsInt(QStringLiteral("TEA_USER_GUIDE_KEY"), 3);
        RemoveUserDefaultsKey(QStringLiteral("LOGIN_USER_NAME"));
        QCOMPARE(ModeOf(store), 0600);
        QCOMPARE(UserDefaultsInt(QStringLiteral("TEA_USER_GUIDE_KEY")), 3);

        const QString older = path(QStringLiteral("older.ini"));
        // QSettings reads keys of the [General] section without a prefix, so KEEP is found by its
        // bare name after the file has been narrowed and rewritten.
        writeWide(older, "[General]\nKEEP=1\n");
        SetUserDefaultsFile(older);
        SetUserDefaultsText(QStringLiteral("OTHER"), QStringLiteral("2"));
        QCOMPARE(ModeOf(older), 0600);
        QCOMPARE(UserDefaultsText(QStringLiteral("KEEP")), QStringLiteral("1"));
        SetUserDefaultsFile(QString());
    }
};

NVCLASS_TEST_MAIN_CORE(TestPrivateFiles)
#include "tst_privatefiles.moc"
