/*
 * Runs the real client singleton against a classroom service started inside the test process and
 * checks what it fetches, stores and reports. One service lives for the whole run, while init()
 * gives each test and each data row an empty data folder, no faults and a fresh client. Tests act
 * through the DataManager or by emitting the download signals by hand, then look at signals,
 * profile fields, files on disk and the service's request log. Tests that need addresses from the
 * configuration download it first and wait for DownloadCfgFinished.
 */
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/HttpClient.h"
#include "core/ServerConfig.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;

// What the client fetches before anyone logs in, through the real worker
// threads: the server configuration (download, check, backup, dispatch),
// the update description and, on the way out of a lesson, the feedback
// question.
class TestStartupFetches : public QObject
{
    Q_OBJECT

    ClassroomService* m_service = nullptr;

    // The path ends in a slash because callers append file names to it directly.
    static QString dataFolder() { return QDir::homePath() + QStringLiteral("/Documents/NvClass/"); }

    // Replaces the running client with one that talks to the given service. It takes the service
    // as a parameter because versionCheck() uses its own instead of m_service.
    void startClient(const ClassroomService& service)
    {
        // The address has to be in the environment before the new instance starts, and the old
        // instance has to go before Instance() is asked for a new one.
        qputenv("NVCLASS_CLASSROOM_URL", service.urls().httpBase().toUtf8());
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        Nexus::GetProfile()->StartThreads();
    }

private slots:
    void initTestCase()
    {
        // Redirects the user defaults to a file in the test home before the first client exists.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/defaults.ini"));
        m_service = new ClassroomService;
        QVERIFY(m_service->start());
    }

    void cleanupTestCase()
    {
        // The client goes first, so that the service it talks to outlives it.
        Nexus::ReleaseInstance();
        delete m_service;
    }

    // Qt Test calls this before each test function and again for each data row. It does not reset
    // the service's request log or the feedback the service has stored, so tests that depend on
    // those clear the log themselves or use separate lessons.
    void init()
    {
        QDir(dataFolder()).removeRecursively();
        m_service->httpFaults().clearAll();
        startClient(*m_service);
    }

    void configurationIsDownloadedCheckedBackedUpAndRead()
    {
        // The spy records only what is emitted after its construction, so it is set up before the
        // download is requested.
        QSignalSpy accepted(Nexus::Instance(), &Nexus::DownloadCfgFinished);
        Nexus::GetDataManager()->DownloadServConfig();
        QVERIFY(accepted.wait(10000));
        Profile* profile = Nexus::GetProfile();
        QVERIFY(QFile::exists(dataFolder() + ServerConfig::BackupFileName()));
        // The data folder and both files are the owner's only.
        QCOMPARE(nvclass::test::ModeOf(dataFolder()), 0700);
        QCOMPARE(nvclass::test::ModeOf(dataFolder() + ServerConfig::FileName()), 0600);
        QCOMPARE(nvclass::test::ModeOf(dataFolder() + ServerConfig::BackupFileName()), 0600);
        QVERIFY(profile->m_strUserLoginUrl.get().startsWith(m_service->urls().httpBase()));
        QVERIFY(profile->m_strRegServerUrl.get().startsWith(m_service->urls().httpBase()));
        QVERIFY(!profile->m_strAppServerUrl.get().isEmpty());
        const QStringList operators = profile->m_strIspList.get().split(QLatin1Char('|'));
        // Splitting an empty string still gives one entry, so asking for at least two also rules
        // out an empty list.
        QVERIFY(operators.size() >= 2);
        // The two lists run in parallel: three operators such as "a|b|c" need three classroom
        // server entries.
        QCOMPARE(
            profile->m_strClassroomServers.get().split(QLatin1Char('|')).size(), operators.size());
        QCOMPARE(profile->m_strCachePath.get(), dataFolder() + QStringLiteral("courlist/"));
    }

    void aFailedDownloadIsReportedAndTheBackupServesTheLogin()
    {
        // An earlier run left a backup.
        QDir().mkpath(dataFolder());
        QFile backup(dataFolder() + ServerConfig::BackupFileName());
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.write("reg.server.join.url=https://backup/join\nuser.login=https://backup/login\n");
        backup.close();

        HttpFault fault;
        fault.kind = HttpFault::Kind::Status;
        fault.status = 404;
        // The fault is tied to the path of the configuration file, so that request is answered
        // with 404.
        m_service->httpFaults().set(QStringLiteral("/narvi-servers.properties"), fault);
        QSignalSpy failed(Nexus::Instance(), &Nexus::DownloadFailed);
        QSignalSpy accepted(Nexus::Instance(), &Nexus::DownloadCfgFinished);
        Nexus::GetDataManager()->DownloadServConfig();
        QVERIFY(failed.wait(10000));
        QCOMPARE(
            failed.first(), QVariantList({ int(DownloadTypeServerConfig), QStringLiteral("1") }));
        // A failure alone leaves the profile empty. The backup is read only by the explicit call
        // below, which then supplies the login address.
        QVERIFY(accepted.isEmpty());
        QVERIFY(Nexus::GetProfile()->m_strUserLoginUrl.get().isEmpty());

        Nexus::GetDataManager()->ReadServConfigBackup();
        QCOMPARE(
            Nexus::GetProfile()->m_strUserLoginUrl.get(), QStringLiteral("https://backup/login"));
    }

    // No download takes place: both files are written here and the finish signal is emitted by
    // hand. The new file has user.login but lacks reg.server.join.url, and that must be enough to
    // refuse it.
    void anInvalidDownloadKeepsTheLastGoodBackup()
    {
        QDir().mkpath(dataFolder());
        QFile downloaded(dataFolder() + ServerConfig::FileName());
        QVERIFY(downloaded.open(QIODevice::WriteOnly));
        downloaded.write("user.login=https://new/login\n");
        downloaded.close();
        QFile backup(dataFolder() + ServerConfig::BackupFileName());
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.write("reg.server.join.url=https://good/join\n");
        backup.close();
        QSignalSpy accepted(Nexus::Instance(), &Nexus::DownloadCfgFinished);
        emit Nexus::Instance()->DownloadFinish(DownloadTypeServerConfig, QStringLiteral("1"));
        // No wait is needed, because acceptance happens within the emit itself, as
        // dispatchReachesOnlyTheTypeThatWaits() shows by counting right after it.
        QVERIFY(accepted.isEmpty());
        QVERIFY(Nexus::GetProfile()->m_strUserLoginUrl.get().isEmpty());
        // The backup must be unchanged byte for byte, so the refused file was not copied over it.
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), QByteArray("reg.server.join.url=https://good/join\n"));
    }

    void dispatchReachesOnlyTheTypeThatWaits()
    {
        QSignalSpy accepted(Nexus::Instance(), &Nexus::DownloadCfgFinished);
        QDir().mkpath(dataFolder());
        QFile downloaded(dataFolder() + ServerConfig::FileName());
        QVERIFY(downloaded.open(QIODevice::WriteOnly));
        // The join address alone makes this file acceptable, so a missing signal below is due to
        // the type and not to the content.
        downloaded.write("reg.server.join.url=https://x/join\n");
        downloaded.close();
        emit Nexus::Instance()->DownloadFinish(3, QStringLiteral("1")); // no such type
        // A combination that includes the configuration type must not be taken for that type.
        emit Nexus::Instance()->DownloadFinish(
            DownloadTypeServerConfig | DownloadTypeCourseware, QStringLiteral("1"));
        QVERIFY(accepted.isEmpty());
        emit Nexus::Instance()->DownloadFinish(DownloadTypeServerConfig, QStringLiteral("1"));
        QCOMPARE(accepted.size(), 1);
        // A clean-up keeps exactly one dispatch connection.
        Nexus::Instance()->CleanUp();
        Nexus::Instance()->CleanUp();
        emit Nexus::Instance()->DownloadFinish(DownloadTypeServerConfig, QStringLiteral("1"));
        // The count tells the cases apart: one connection raises it from 1 to 2, a lost connection
        // would leave it at 1, and one extra connection per clean-up would bring it to 4.
        QCOMPARE(accepted.size(), 2);
    }

    // The rows take 2.0.3 as the client's own version, so they have to change together with it. An
    // answer of 1 means an update is available.
    void versionCheck_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<int>("answer");
        QTest::newRow("same version") << "2.0.3" << 0;
        QTest::newRow("newer version") << "2.0.4" << 1;
    }

    void versionCheck()
    {
        QFETCH(QString, published);
        QFETCH(int, answer);
        ServiceSettings settings;
        settings.updateVersion = published;
        ClassroomService service(settings);
        QVERIFY(service.start());
        // Replaces the client that init() connected to m_service, because the published version is
        // a setting given to a service when it is built.
        startClient(service);
        QCOMPARE(Nexus::GetDataManager()->VersionCheck(), answer);
        const QUrl installer(Nexus::GetProfile()->m_strUpdateServerUrl.get());
        // The installer address is filled in for both rows, even when the answer is 0.
        QVERIFY(installer.fileName().contains(published));
        // The service is a local variable and ends with this function, so the client using it is
        // released first.
        Nexus::ReleaseInstance();
    }

    void versionCheckWithoutServiceMeansNoUpdate()
    {
        qputenv("NVCLASS_CLASSROOM_URL", "http://127.0.0.1:9");
        Nexus::ReleaseInstance();
        // StartThreads() is left out: VersionCheck() hands its result straight back to the caller
        // without the worker threads.
        Nexus::Instance()->Starting();
        QCOMPARE(Nexus::GetDataManager()->VersionCheck(), 0);
        // An answer of 0 also means "same version", but in that case the address is filled. Here
        // it stays empty because no description arrived.
        QVERIFY(Nexus::GetProfile()->m_strUpdateServerUrl.get().isEmpty());
    }

    // "asked" says whether the service is queried, "offered" what the check returns. Role 4 is
    // decided by the clock alone, role 5 needs the lesson to be over and then asks, and role 6
    // goes by the time since the start, even while the lesson runs. Roles 7 and 0 get no offer and
    // cause no request.
    void feedbackIsOfferedByRoleAndTime_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("startedAgo"); // seconds
        QTest::addColumn<int>("endsIn"); // seconds; negative: ended
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("offered");
        QTest::newRow("teacher after the end") << 4 << 3600 << -10 << false << true;
        QTest::newRow("teacher before the end") << 4 << 3600 << 600 << false << false;
        QTest::newRow("student before the end") << 5 << 3600 << 600 << false << false;
        QTest::newRow("student after the end") << 5 << 3600 << -10 << true << true;
        QTest::newRow("auditor just under 1200 s in") << 6 << 1199 << 600 << false << false;
        QTest::newRow("auditor 1300 s in") << 6 << 1300 << 600 << true << true;
        QTest::newRow("listener after the end") << 7 << 3600 << -10 << false << false;
        QTest::newRow("unknown role") << 0 << 3600 << -10 << false << false;
    }

    void feedbackIsOfferedByRoleAndTime()
    {
        QFETCH(int, role);
        QFETCH(int, startedAgo);
        QFETCH(int, endsIn);
        QFETCH(bool, asked);
        QFETCH(bool, offered);
        QSignalSpy accepted(Nexus::Instance(), &Nexus::DownloadCfgFinished);
        Nexus::GetDataManager()->DownloadServConfig();
        QVERIFY(accepted.wait(10000));
        DataManager* dataManager = Nexus::GetDataManager();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        dataManager->m_dwUserRole = role;
        dataManager->m_dwUserId = 2102;
        dataManager->m_strSchoolId = QStringLiteral("s1");
        // No test posts feedback for this lesson. The service keeps what it receives, so reusing a
        // lesson that has feedback would turn the offered rows around.
        dataManager->m_strLessonId = QStringLiteral("10001");
        dataManager->m_startTm = now - startedAgo;
        // A negative endsIn puts the end in the past: -10 gives an end ten seconds ago.
        dataManager->m_endTm = now + endsIn;
        // Drops the configuration request from the log, so that what follows comes from the check.
        m_service->requestLog().clear();
        QCOMPARE(dataManager->CheckIfNeedUserFeedback(), offered);
        int questions = 0;
        // Each match adds 1, so the comparison below also catches a question that is sent twice.
        for (const auto& entry : m_service->requestLog().entries())
            questions += entry.path.contains(QStringLiteral("/comments/"));
        QCOMPARE(questions, asked ? 1 : 0);
    }

    void feedbackGivenOrUnreadableIsNotOffered_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("lesson"); // each row its own lesson: the service keeps feedback
        QTest::newRow("already given") << "given"
                                       << "10003";
        QTest::newRow("unreadable answer") << "malformed"
                                           << "10004";
        QTest::newRow("server error") << "error"
                                      << "10005";
    }

    // Each row first gets an offer, then changes one thing and expects none. The first check
    // proves that role, times and lesson are right, so the refusal can come only from that change.
    void feedbackGivenOrUnreadableIsNotOffered()
    {
        QFETCH(QString, situation);
        QFETCH(QString, lesson);
        QSignalSpy accepted(Nexus::Instance(), &Nexus::DownloadCfgFinished);
        Nexus::GetDataManager()->DownloadServConfig();
        QVERIFY(accepted.wait(10000));
        Profile* profile = Nexus::GetProfile();
        DataManager* dataManager = Nexus::GetDataManager();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        dataManager->m_dwUserRole = 5;
        dataManager->m_dwUserId = 2103;
        dataManager->m_strSchoolId = QStringLiteral("s1");
        dataManager->m_strLessonId = lesson;
        dataManager->m_startTm = now - 7200;
        dataManager->m_endTm = now - 3600;
        QVERIFY(dataManager->CheckIfNeedUserFeedback()); // nothing given yet
        // Fills the placeholders with the same user, school and lesson as set above, so that the
        // fault lands on the path the client will request.
        const QString question = profile->m_strCommentCheckUrl.get()
                                     .replace(QLatin1String("{userId}"), QLatin1String("2103"))
                                     .replace(QLatin1String("{schoolId}"), QLatin1String("s1"))
                                     .replace(QLatin1String("{sessionId}"), lesson);
        if (situation == QLatin1String("given")) {
            HttpClient post;
            post.PostJson(QUrl(profile->m_strCommentAddUrl.get()
                                   .replace(QLatin1String("{schoolId}"), QLatin1String("s1"))
                                   .replace(QLatin1String("{sessionId}"), lesson)),
                QStringLiteral(
                    R"({"schoolId":"s1","sessionId":"%1","userId":2103,"teacherScore":5,"anonymous":0})")
                    .arg(lesson));
            QVERIFY(post.Reply() && post.Reply()->error() == QNetworkReply::NoError);
        } else {
            HttpFault fault;
            fault.kind = situation == QLatin1String("malformed") ? HttpFault::Kind::Malformed
                                                                 : HttpFault::Kind::Status;
            fault.status = 500;
            // Faults are matched by path, so scheme, host and query are cut off here.
            m_service->httpFaults().set(QUrl(question).path(), fault);
        }
        QVERIFY(!dataManager->CheckIfNeedUserFeedback());
    }

    // The file is found again under the name it was saved under, however
    // the address spells it.
    void ownAvatarIsReportedOrFetched_data()
    {
        // All three spellings must lead to the same file, avatar-2102.png: the query is not part
        // of the name, and %2D is an encoded hyphen.
        QTest::addColumn<QString>("spelling"); // how the address ends
        QTest::newRow("plain") << "avatar-2102.png";
        QTest::newRow("with a query") << "avatar-2102.png?v=3";
        QTest::newRow("encoded") << "avatar%2D2102.png";
    }

    void ownAvatarIsReportedOrFetched()
    {
        QFETCH(QString, spelling);
        QSignalSpy accepted(Nexus::Instance(), &Nexus::DownloadCfgFinished);
        Nexus::GetDataManager()->DownloadServConfig();
        QVERIFY(accepted.wait(10000));
        DataManager* dataManager = Nexus::GetDataManager();
        dataManager->m_strAvatarUrl
            = m_service->urls().http(QStringLiteral("/static/avatar/") + spelling);
        const QString expected
            = Nexus::GetProfile()->m_strCachePath.get() + QStringLiteral("avatar/avatar-2102.png");
        // Makes sure the first call finds no cached file and has to fetch it.
        QFile::remove(expected);
        QSignalSpy finished(Nexus::Instance(), &Nexus::DownloadFinish);
        dataManager->DownloadOwnAvatar(); // not cached yet: fetched
        QVERIFY(finished.wait(10000));
        // For an avatar the signal carries the path of the saved file, where the configuration
        // download reports "1".
        QCOMPARE(finished.first(), QVariantList({ int(DownloadTypeOwnAvatar), expected }));
        // A QImage is null when the file cannot be decoded, so this checks the content and not
        // just that a file exists.
        QVERIFY(!QImage(expected).isNull());
        m_service->requestLog().clear();
        dataManager->DownloadOwnAvatar(); // cached: reported at once, nothing fetched
        // The signal may already have been emitted during the call, and wait() would then wait for
        // another one. Polling the count works in either case.
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.last(), QVariantList({ int(DownloadTypeOwnAvatar), expected }));
        QVERIFY(m_service->requestLog().entries().isEmpty());
    }
};

NVCLASS_TEST_MAIN(TestStartupFetches)
#include "tst_startupfetches.moc"
