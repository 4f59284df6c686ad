/*
 * Takes the update window from a click on its OK button to an installer that is opened or refused,
 * with a local service as the server. Before a test, init() starts that service, builds the main
 * window, runs the version check and gives the resulting URL to the updater. A test then alters
 * the update description or sets a fault on the installer's path, and must do so before it clicks.
 * The outcome is read from the labels, the download folder and the URLs that m_opener recorded,
 * and cleanup() takes everything down again.
 */
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "app/Startup.h"
#include "core/Resources.h"
#include "core/TrustedCertificates.h"
#include "data/DataManager.h"
#include "lobby/InstallerCheck.h"
#include "lobby/downLoadExeFile.h"
#include "window/MainWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;

// Stands in for the system's file handler: records what it is asked to open.
class FileOpener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this slot by the name passed as a string to setUrlHandler(), so a
    // rename breaks at run time, not at build time.
    void open(const QUrl& url) { opened << url; }
};

// The updater's download against the local classroom service, which
// publishes a newer client with its installer's size and SHA-256.
class TestUpdater : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    // Connected to *m_window in prepare(), so it is destroyed before the window, both in cleanup()
    // and by the order of these members.
    std::unique_ptr<downLoadExeFile> m_updater;
    FileOpener m_opener;

    // Gives null when no child of that type has the name, and the callers use the result
    // unchecked.
    template <typename T> T* find(const char* name)
    {
        return m_updater->findChild<T*>(QString::fromLatin1(name));
    }

    QString installerPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
            + QStringLiteral("/NvClass-2.1.0.pkg");
    }

    QString installerUrlPath() const { return QStringLiteral("/dl/NvClass-2.1.0.pkg"); }

    // Changes what the downloaded update description publishes.
    static void publish(const QString& key, const QString& value)
    {
        // QSettings writes its changes back when it is destroyed, so the file is up to date once
        // publish() returns.
        QSettings description(InstallerCheck::DescriptionFile(), QSettings::IniFormat);
        // Null and empty differ here: QString() removes the key, while an empty string that is not
        // null would be stored as a value.
        if (value.isNull())
            description.remove(key);
        else
            description.setValue(key, value);
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        // A file that can't be opened reads the same as an empty one, which lets a test poll for
        // the first bytes of a download.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
    }

    // The handler refers to m_opener, which goes away with the test object.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Qt Test runs this before every test and every data row. prepare() stands among the slots
    // too, but takes an argument and so is not run as a test.
    void init() { prepare(ServiceSettings()); }

    // As start-up does it, against a service publishing version 2.1.0.
    void prepare(ServiceSettings settings)
    {
        // installerPath() and installerUrlPath() spell out the same version, so the three change
        // together.
        settings.updateVersion = QStringLiteral("2.1.0");
        m_service = std::make_unique<ClassroomService>(settings);
        QVERIFY(m_service->start());
        qputenv("NVCLASS_CLASSROOM_URL", m_service->urls().httpBase().toUtf8());
        Nexus::Instance()->Starting();
        m_window = std::make_unique<MainWindow>();
        m_window->RegisterNexusObjects();
        Nexus::GetProfile()->StartThreads();
        m_opener.opened.clear();
        QDir().mkpath(QFileInfo(installerPath()).path());
        // A leftover of the same name would make the updater save under a numbered name such as
        // "NvClass-2.1.0 (1).pkg", and the tests that expect the plain path would fail.
        for (const QString& name : QDir(QFileInfo(installerPath()).path()).entryList(QDir::Files))
            QFile::remove(QFileInfo(installerPath()).dir().filePath(name));
        QCOMPARE(Nexus::GetDataManager()->VersionCheck(), 1);
        const QUrl url(Nexus::GetProfile()->m_strUpdateServerUrl.get());
        m_updater = std::make_unique<downLoadExeFile>();
        ConnectUpdater(*m_updater, *m_window);
        m_updater->hide();
        // Despite the method's name, true is expected for a URL that the download can go on with.
        QVERIFY(m_updater->isFileNameEmpty(url));
        m_updater->SetUrl(url);
        m_updater->ShowUpdateInfo();
    }

    // The service over TLS, its test CA trusted as NVCLASS_EXTRA_CA_FILE
    // would make it.
    void prepareOverHttps()
    {
        // init() has already prepared a plain http service, which has to go before the TLS one is
        // set up.
        cleanup();
        const QString certs = nvclass::test::TestsDir() + QStringLiteral("/service/data/");
        // Must come before prepare(), whose version check already talks to the service over TLS.
        QVERIFY(AddTrustedCaFile(certs + QStringLiteral("test-ca.pem")));
        ServiceSettings settings;
        settings.certificatePath = certs + QStringLiteral("service.pem");
        settings.privateKeyPath = certs + QStringLiteral("service.key");
        prepare(settings);
        QVERIFY(
            Nexus::GetProfile()->m_strUpdateServerUrl.get().startsWith(QStringLiteral("https://")));
    }

    void cleanup()
    {
        // One test removes the handler to play a desktop without one, so it is put back here for
        // the next.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
        // Reverse order of creation: the service goes last, so neither window outlives the server
        // it talks to.
        m_updater.reset();
        m_window.reset();
        m_service.reset();
    }

    // A file of the same name the user already has stays as it is.
    void aGoodInstallerIsSavedBesideAnOldOneAndOpened()
    {
        QFile old(installerPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older download");
        old.close();
        QCOMPARE(find<QLabel>("labelDesc")->text(), QStringLiteral("已更新0%..."));
        QTest::mouseClick(find<QPushButton>("pushButtonOK"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, 10000);
        const QString saved
            = QFileInfo(installerPath()).dir().filePath(QStringLiteral("NvClass-2.1.0 (1).pkg"));
        QCOMPARE(m_updater->TargetPath(), saved);
        QCOMPARE(m_opener.opened.first(), QUrl::fromLocalFile(saved));
        QCOMPARE(readAll(installerPath()), QByteArray("an older download"));
        // An empty text means that size and hash agree; otherwise the text is printed as the
        // reason for the failure.
        const QString verdict = InstallerCheck::Mismatch(
            saved, InstallerCheck::ReadPublished(InstallerCheck::DescriptionFile()));
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
        QCOMPARE(find<QLabel>("labelDesc")->text(), QStringLiteral("已更新至100%..."));
        QVERIFY(m_updater->isHidden());
        QVERIFY(m_window->LoginWidget().isHidden());
    }

    // A desktop with no handler for the installer opens nothing: the window
    // stays and says where the checked installer is, for the user to open.
    void anInstallerTheDesktopDoesNotOpenIsTold()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QTest::mouseClick(find<QPushButton>("pushButtonOK"), Qt::LeftButton);
        QLabel* note = find<QLabel>("labelD");
        // Nothing is opened here, so the path appearing in the note is the sign that the download
        // has ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            note->text().contains(QDir::toNativeSeparators(installerPath())), 10000);
        QVERIFY(note->text().contains(QStringLiteral("请手动打开安装")));
        QVERIFY(note->isVisible());
        QVERIFY(m_updater->isVisible());
        QVERIFY(QFileInfo::exists(installerPath()));
        QVERIFY(m_opener.opened.isEmpty());
    }

    // Installer hosts send clients on to mirrors.
    void aRedirectedInstallerIsFollowed()
    {
        HttpFault moved;
        moved.kind = HttpFault::Kind::Redirect;
        moved.status = 302;
        moved.location = m_service->urls().http(installerUrlPath());
        // The target is the very path that redirects, so the fault may act only once: the second
        // request gets the installer instead of another redirect.
        moved.remaining = 1;
        m_service->httpFaults().set(installerUrlPath(), moved);
        QTest::mouseClick(find<QPushButton>("pushButtonOK"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, 10000);
        QCOMPARE(m_opener.opened.first(), QUrl::fromLocalFile(installerPath()));
    }

    // Nothing published: the verified https transfer of the whole announced
    // length vouches for the installer, and only that.
    void overHttpsNothingNeedsPublishing_data()
    {
        QTest::addColumn<QString>("redirect"); // a scheme to send the download to first
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QString() << true;
        QTest::newRow("redirected within https") << "https" << true;
        QTest::newRow("redirected down to http") << "http" << false;
    }

    void overHttpsNothingNeedsPublishing()
    {
        QFETCH(QString, redirect);
        QFETCH(bool, opened);
        prepareOverHttps();
        // A failed QVERIFY returns only from the helper it stands in. Without this check the test
        // would go on with a half-built setup.
        if (QTest::currentTestFailed())
            return;
        publish(QStringLiteral("update.size"), QString());
        publish(QStringLiteral("update.sha256"), QString());
        if (!redirect.isEmpty()) {
            HttpFault moved;
            moved.kind = HttpFault::Kind::Redirect;
            moved.status = 302;
            QUrl target(m_service->urls().http(installerUrlPath()));
            // Only the scheme is replaced; host, port and path stay those of the TLS service.
            target.setScheme(redirect);
            moved.location = target.toString();
            moved.remaining = 1;
            m_service->httpFaults().set(installerUrlPath(), moved);
        }
        auto* button = find<QPushButton>("pushButtonOK");
        QTest::mouseClick(button, Qt::LeftButton);
        if (opened) {
            QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, 10000);
            QCOMPARE(m_opener.opened.first(), QUrl::fromLocalFile(installerPath()));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), 10000);
        QVERIFY(find<QLabel>("labelD")->text().contains(QStringLiteral("自动更新失败")));
        QVERIFY(!QFile::exists(installerPath()));
        QVERIFY(m_opener.opened.isEmpty());
    }

    void aWrongInstallerIsRefused_data()
    {
        QTest::addColumn<QString>("key"); // a published value to change
        QTest::addColumn<QString>("value"); // null: not published at all
        QTest::addColumn<int>("fault"); // a HttpFault::Kind on the installer, or -1
        QTest::addColumn<QString>("shown");
        const QString refused = QStringLiteral("安装包校验失败");
        const QString failed = QStringLiteral("自动更新失败");
        QTest::newRow("other size published") << "update.size"
                                              << "1234" << -1 << refused;
        // 64 digits is the length of a SHA-256 in hex, so the value fails for not matching, not
        // for its length.
        QTest::newRow("other hash published")
            << "update.sha256" << QString(64, QLatin1Char('0')) << -1 << refused;
        // Over plain http only a published hash vouches for the bytes.
        QTest::newRow("no hash published") << "update.sha256" << QString() << -1 << refused;
        QTest::newRow("other bytes served")
            << QString() << QString() << int(HttpFault::Kind::Malformed) << refused;
        // With a 404 there is no installer to check, so the message is that of a failed update,
        // not of a failed check.
        QTest::newRow("not found")
            << QString() << QString() << int(HttpFault::Kind::Status) << failed;
    }

    void aWrongInstallerIsRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, fault);
        QFETCH(QString, shown);
        if (!key.isEmpty())
            publish(key, value);
        if (fault >= 0) {
            HttpFault broken;
            broken.kind = HttpFault::Kind(fault);
            broken.status = 404;
            m_service->httpFaults().set(installerUrlPath(), broken);
        }
        auto* button = find<QPushButton>("pushButtonOK");
        QTest::mouseClick(button, Qt::LeftButton);
        // The button is hidden while the download runs, so its return marks the end of the failed
        // attempt.
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), 10000);
        QVERIFY(find<QLabel>("labelD")->text().contains(shown));
        QVERIFY(find<QLabel>("labelD")->text().contains(m_updater->FileName()));
        QVERIFY(!QFile::exists(installerPath()));
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY(m_updater->isVisible());

        // Offered again: with the fault gone, the download is tried anew.
        m_service->httpFaults().clearAll();
        // A changed description is still in place and would refuse the installer again; only the
        // rows with a service fault can succeed on a second try.
        if (!key.isEmpty())
            return;
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, 10000);
    }

    void closingDuringTheDownloadDropsThePartialFile()
    {
        HttpFault slow;
        slow.kind = HttpFault::Kind::Trickle;
        // 1024 bytes every 100 ms is about 10 KB a second, slow enough to close the window in
        // mid-download.
        slow.chunkBytes = 1024;
        slow.intervalMs = 100;
        m_service->httpFaults().set(installerUrlPath(), slow);
        QTest::mouseClick(find<QPushButton>("pushButtonOK"), Qt::LeftButton);
        QVERIFY(find<QProgressBar>("progressBar")->isVisible());
        // Waits until part of the file is on disk; otherwise the check that it is gone could pass
        // without it ever having existed.
        QTRY_VERIFY_WITH_TIMEOUT(!readAll(installerPath()).isEmpty(), 10000);
        // The text before the start is "已更新0%...", without 至, so this prefix shows up only once
        // progress has been reported.
        QTRY_VERIFY(find<QLabel>("labelDesc")->text().startsWith(QStringLiteral("已更新至")));
        m_updater->OnClose();
        QVERIFY(m_updater->isHidden());
        QVERIFY(m_window->LoginWidget().isVisible());
        // Polled, as the partial file may be removed only after OnClose() has returned.
        QTRY_VERIFY(!QFile::exists(installerPath()));
        QVERIFY(m_opener.opened.isEmpty());
    }
};

// Both classes with Q_OBJECT are declared in this .cpp file, so the moc output has to be included
// after them.
NVCLASS_TEST_MAIN(TestUpdater)
#include "tst_updater.moc"
