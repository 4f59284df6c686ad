#include "HostileWebServer.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/FileCommit.h"
#include "core/PrivateFiles.h"
#include "core/Timings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;

// The download queue. The manager runs on the test's thread (a thread that
// never starts stands in for "Download Manager"), so the queue can be
// inspected between requests without races.
class TestDownloadManager : public QObject
{
    Q_OBJECT

    ClassroomService* m_service = nullptr;
    QTemporaryDir m_dir;
    QThread m_unstarted;
    DownldManager* m_manager = nullptr;

    DownloadElem elem(
        const QString& path, const QString& key, int type = DownloadTypeUserAvatar) const
    {
        DownloadElem e;
        e.url = m_service->urls().http(path);
        e.relatePath = m_dir.filePath(QStringLiteral("cache"));
        e.key = key;
        e.type = type;
        return e;
    }

    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const auto& entry : m_service->requestLog().entries()) {
            if (entry.channel == QLatin1String("http"))
                paths << entry.path;
        }
        return paths;
    }

    void fault(const QString& path, HttpFault::Kind kind, int delayMs = 0, int status = 500)
    {
        HttpFault f;
        f.kind = kind;
        f.delayMs = delayMs;
        f.status = status;
        m_service->httpFaults().set(path, f);
    }

private slots:
    void initTestCase()
    {
        m_service = new ClassroomService;
        QVERIFY(m_service->start());
    }

    void cleanupTestCase() { delete m_service; }

    void init()
    {
        Timings::Instance().Reset();
        m_service->httpFaults().clearAll();
        m_service->requestLog().clear();
        m_manager = new DownldManager(&m_unstarted, nullptr);
    }

    void cleanup()
    {
        delete m_manager;
        FileCommit::SetMove(nullptr);
    }

    void fourRunAndTheFifthWaits()
    {
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QStringList paths;
        for (int i = 1; i <= 5; ++i) {
            paths << QStringLiteral("/static/avatar/avatar-%1.png").arg(2100 + i);
            fault(paths.last(), HttpFault::Kind::Delay, 400);
            emit m_manager->download(elem(paths.last(), QString::number(2100 + i)));
        }
        QCOMPARE(m_manager->GetQueueSize(), 5);
        QCOMPARE(m_manager->GetDownloadingSize(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 5, 10000);
        // The fifth request left only after one of the first four finished.
        QCOMPARE(requestedPaths().indexOf(paths.last()), 4);
        QCOMPARE(m_manager->GetDownloadingSize(), 0);
    }

    // The four failing jobs fail at once, so that no time-out has to tell
    // them from the answered one on a loaded machine.
    void aFailingJobFreesItsPlace()
    {
        Timings::Instance().httpAttempts = 1;
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        for (int i = 1; i <= 4; ++i) {
            const QString path = QStringLiteral("/static/lesson/lesson-1000%1.png").arg(i);
            fault(path, HttpFault::Kind::Status);
            emit m_manager->download(elem(path, QString::number(i), DownloadTypeLessonImage));
        }
        emit m_manager->download(elem(QStringLiteral("/static/page/page-p1.png"),
            QStringLiteral("p1"), DownloadTypeCourseware));
        QCOMPARE(m_manager->GetDownloadingSize(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 4, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 60000);
        QCOMPARE(
            ready.first(), QVariantList({ int(DownloadTypeCourseware), QStringLiteral("p1") }));
        QCOMPARE(failed.first().at(0).toInt(), int(DownloadTypeLessonImage));
        QCOMPARE(m_manager->GetDownloadingSize(), 0);
    }

    void duplicatesAreJudgedByTypeAndKey()
    {
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        // The teacher's avatar and the same teacher's participant avatar.
        emit m_manager->download(elem(QStringLiteral("/static/avatar/teacher-3101.png"),
            QStringLiteral("3101"), DownloadTypeTeacherAvatar));
        emit m_manager->download(elem(QStringLiteral("/static/avatar/avatar-3101.png"),
            QStringLiteral("3101"), DownloadTypeUserAvatar));
        // A second request for a known file is dropped...
        emit m_manager->download(elem(QStringLiteral("/static/avatar/avatar-3101.png"),
            QStringLiteral("3101"), DownloadTypeUserAvatar));
        // ...except for chat pictures, which rows may ask for again.
        emit m_manager->download(elem(QStringLiteral("/static/chat/chat-c1-slide.png"),
            QStringLiteral("c1"), DownloadTypeChatThumbnail));
        emit m_manager->download(elem(QStringLiteral("/static/chat/chat-c1-slide.png"),
            QStringLiteral("c1"), DownloadTypeChatThumbnail));
        QCOMPARE(m_manager->GetQueueSize(), 4);
        QTRY_COMPARE(ready.size(), 4);
        QCOMPARE(requestedPaths().count(QStringLiteral("/static/avatar/avatar-3101.png")), 1);
        QCOMPARE(requestedPaths().count(QStringLiteral("/static/chat/chat-c1-slide.png")), 2);
    }

    // Each job that reports is the one marked done, even when several carry
    // the same picture: otherwise the later ones stay "running" for good and,
    // once four of them do, nothing starts any more.
    void duplicateChatPicturesNeverStallTheQueue()
    {
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        const QString picture = QStringLiteral("/static/chat/chat-c2-slide.png");
        fault(picture, HttpFault::Kind::Delay, 200);
        for (int i = 0; i < 6; ++i)
            emit m_manager->download(
                elem(picture, QStringLiteral("c2"), DownloadTypeChatThumbnail));
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 6, 10000);
        QCOMPARE(m_manager->GetDownloadingSize(), 0);
        emit m_manager->download(elem(QStringLiteral("/static/avatar/avatar-2101.png"),
            QStringLiteral("2101"), DownloadTypeUserAvatar));
        QCOMPARE(m_manager->GetDownloadingSize(), 1);
        QTRY_COMPARE(ready.size(), 7);
        QCOMPARE(m_manager->GetDownloadingSize(), 0);
    }

    void aFailedFileCanBeAskedForAgain()
    {
        Timings::Instance().httpAttempts = 1;
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        const QString path = QStringLiteral("/static/lesson/lesson-10001.png");
        fault(path, HttpFault::Kind::Status, 0, 503);
        const DownloadElem picture = elem(path, QStringLiteral("10001"), DownloadTypeLessonImage);
        emit m_manager->download(picture);
        QTRY_COMPARE(failed.size(), 1);
        m_service->httpFaults().clearAll();
        emit m_manager->download(picture);
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(requestedPaths().count(path), 2);
        QCOMPARE(m_manager->GetQueueSize(), 1); // the failed job made way
        emit m_manager->download(picture); // known again now that it arrived
        QCOMPARE(m_manager->GetQueueSize(), 1);
        QCOMPARE(requestedPaths().count(path), 2);
    }

    void downloadsAreTheOwnersOnly()
    {
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        DownloadElem avatar = elem(QStringLiteral("/static/avatar/avatar-2102.png"),
            QStringLiteral("2102"), DownloadTypeUserAvatar);
        avatar.relatePath = m_dir.filePath(QStringLiteral("private/courlist/avatar/2102"));
        emit m_manager->download(avatar);
        QTRY_COMPARE(ready.size(), 1);
        for (const char* folder : { "private", "private/courlist", "private/courlist/avatar",
                 "private/courlist/avatar/2102" })
            QCOMPARE(nvclass::test::ModeOf(m_dir.filePath(QLatin1String(folder))), 0700);
        QCOMPARE(
            nvclass::test::ModeOf(avatar.relatePath + QStringLiteral("/avatar-2102.png")), 0600);
    }

    void aPresentFileIsFinishedAtOnceAndKnownUntilCleanUp()
    {
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        const DownloadElem present = elem(QStringLiteral("/static/page/page-p2.png"),
            QStringLiteral("p2"), DownloadTypeCourseware);
        emit m_manager->AddToFinishQueue(present);
        QCOMPARE(ready.size(), 1);
        emit m_manager->download(present);
        QCOMPARE(m_manager->GetQueueSize(), 1);
        emit m_manager->CleanUp();
        QCOMPARE(m_manager->GetQueueSize(), 0);
        emit m_manager->download(present);
        QTRY_COMPARE(ready.size(), 2);
        QCOMPARE(requestedPaths(), QStringList({ "/static/page/page-p2.png" }));
    }

    // A picture's address may stream without end: each kind of picture
    // stops at its cap and is reported failed, with no file left behind.
    void anEndlessPictureFailsAtItsCap_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("chat thumbnail") << int(DownloadTypeChatThumbnail);
        QTest::newRow("chat picture") << int(DownloadTypeChatImage);
        QTest::newRow("avatar") << int(DownloadTypeUserAvatar);
    }

    void anEndlessPictureFailsAtItsCap()
    {
        QFETCH(int, type);
        const QString path = QStringLiteral("/static/chat/chat-endless%1-slide.png").arg(type);
        HttpFault endless;
        endless.kind = HttpFault::Kind::Stream;
        endless.chunkBytes = 256 * 1024;
        endless.intervalMs = 0;
        m_service->httpFaults().set(path, endless);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        const DownloadElem picture = elem(path, QStringLiteral("endless"), type);
        emit m_manager->download(picture);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        QCOMPARE(failed.first(), QVariantList({ type, QStringLiteral("endless") }));
        QCOMPARE(QDir(picture.relatePath)
                     .entryList({ QStringLiteral("chat-endless*") },
                         QDir::Files | QDir::Hidden | QDir::System),
            QStringList());
    }

    // A chat picture is kept only whole by its own format: a length that
    // cuts it short (or promises more than comes) leaves nothing under its
    // name, so the next showing fetches it again.
    void aCutShortPictureIsNotKept_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("declaredPercent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a whole PNG") << QByteArray("PNG") << 100 << true;
        QTest::newRow("a PNG under half its length") << QByteArray("PNG") << 50 << false;
        QTest::newRow("a JPEG under most of its length") << QByteArray("JPEG") << 90 << false;
        QTest::newRow("a BMP under half its length") << QByteArray("BMP") << 50 << false;
        QTest::newRow("a PNG that promises twice its length") << QByteArray("PNG") << 200 << false;
    }

    void aCutShortPictureIsNotKept()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, declaredPercent);
        QFETCH(bool, kept);
        QImage image(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x, y, x ^ y));
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, format.constData()));
        const QByteArray body = buffer.data();
        nvclass::test::HostileWebServer web;
        const QString path = QStringLiteral("/cut.") + QString::fromLatin1(format.toLower());
        web.serveCutShort(path, body, qint64(body.size()) * declaredPercent / 100);
        QVERIFY(web.start());
        DownloadElem picture = elem(QString(), QStringLiteral("cut"), DownloadTypeChatThumbnail);
        picture.url = web.url(path);
        picture.relatePath = m_dir.filePath(QStringLiteral("cut-%1-%2")
                                                .arg(QString::fromLatin1(format))
                                                .arg(declaredPercent));
        picture.retryTimes = 1;
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        emit m_manager->download(picture);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size() + failed.size(), 1, 30000);
        QCOMPARE(ready.size(), int(kept));
        const QStringList files = QDir(picture.relatePath)
                                      .entryList({ QStringLiteral("cut*") },
                                          QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(files, kept ? QStringList { path.mid(1) } : QStringList());
    }

    // Slow addresses do not take every place: with four trickling pictures
    // in front (each would take minutes) an honest one behind them arrives
    // while they still trickle.
    void aTrickleBesideAnHonestPictureHoldsNothingUp()
    {
        Timings::Instance().downloadSlowMs = 300;
        nvclass::test::HostileWebServer web;
        const QByteArray slowBody(1024 * 1024, 'x');
        for (int i = 0; i < 4; ++i)
            web.serveTrickle(QStringLiteral("/slow%1.png").arg(i), slowBody, 1024, 100);
        web.serve(QStringLiteral("/honest.png"), QByteArray(2048, 'h'));
        QVERIFY(web.start());
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        const auto picture = [&](const QString& path, const QString& key) {
            DownloadElem e = elem(QString(), key, DownloadTypeChatThumbnail);
            e.url = web.url(path);
            return e;
        };
        for (int i = 0; i < 4; ++i)
            emit m_manager->download(picture(QStringLiteral("/slow%1.png").arg(i), QString::number(i)));
        emit m_manager->download(picture(QStringLiteral("/honest.png"), QStringLiteral("honest")));
        QCOMPARE(web.requests(QStringLiteral("/honest.png")), 0); // it waits its turn
        QVERIFY(ready.wait(30000));
        QCOMPARE(ready.first(),
            QVariantList({ int(DownloadTypeChatThumbnail), QStringLiteral("honest") }));
        QVERIFY(failed.isEmpty());
        QCOMPARE(m_manager->GetDownloadingSize(), 4); // the trickles go on
        for (int i = 0; i < 4; ++i)
            QVERIFY(web.bytesSent(QStringLiteral("/slow%1.png").arg(i)) < slowBody.size());
    }

    // More pictures than Qt opens connections to one host, over a slow link:
    // those beyond wait their turn in the queue, where no silence counts
    // against them, and every one arrives.
    void morePicturesThanConnectionsToOneHostAllArrive()
    {
        Timings::Instance().downloadSlowMs = 300;
        Timings::Instance().httpTimeoutMs = 3000;
        nvclass::test::HostileWebServer web;
        // Six seconds and more each, a kilobyte every tenth of a second: the
        // last six of three rounds would wait longer than three attempts'
        // silence.
        const QByteArray body(64 * 1024, 'x');
        constexpr int kPictures = 18;
        for (int i = 0; i < kPictures; ++i)
            web.serveTrickle(QStringLiteral("/slow%1.png").arg(i), body, 1024, 100);
        QVERIFY(web.start());
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        for (int i = 0; i < kPictures; ++i) {
            DownloadElem e = elem(QString(), QString::number(i), DownloadTypeChatThumbnail);
            e.url = web.url(QStringLiteral("/slow%1.png").arg(i));
            emit m_manager->download(e);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ready.size() + failed.size() == kPictures, 120000);
        QVERIFY2(failed.isEmpty(),
            qPrintable(QStringLiteral("%1 of %2 failed").arg(failed.size()).arg(kPictures)));
    }

    // The jobs send through one network access manager: a job stopped
    // midway and a job that ends must leave the transfer beside them whole.
    void aStoppedAndAFinishedJobLeaveTheOneBesideWhole()
    {
        HttpFault trickle;
        trickle.kind = HttpFault::Kind::Trickle;
        trickle.chunkBytes = 4096;
        trickle.intervalMs = 40;
        const QStringList paths { QStringLiteral("/static/media/dm-stopped.bin"),
            QStringLiteral("/static/media/dm-slow.bin"),
            QStringLiteral("/static/media/dm-quick.bin") };
        m_service->httpFaults().set(paths[0], trickle);
        m_service->httpFaults().set(paths[1], trickle);
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        emit m_manager->download(elem(paths[0], QStringLiteral("stopped"), DownloadTypeCourseware));
        emit m_manager->download(elem(paths[1], QStringLiteral("slow"), DownloadTypeCourseware));
        QTRY_COMPARE(requestedPaths().size(), 2);
        m_manager->stopDownload(QStringLiteral("stopped"));
        emit m_manager->download(elem(paths[2], QStringLiteral("quick"), DownloadTypeCourseware));
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 15000);
        QCOMPARE(ready.at(0).at(1).toString(), QStringLiteral("quick"));
        QCOMPARE(ready.at(1).at(1).toString(), QStringLiteral("slow"));
        QCOMPARE(failed.size(), 0);
        const QDir folder(m_dir.filePath(QStringLiteral("cache")));
        QCOMPARE(
            folder.entryList({ QStringLiteral("dm-*") }, QDir::Files | QDir::Hidden | QDir::System),
            QStringList({ "dm-quick.bin", "dm-slow.bin" }));
        QFile slow(folder.filePath(QStringLiteral("dm-slow.bin")));
        QVERIFY(slow.open(QIODevice::ReadOnly));
        // The service fills a media file with its own path, 64 KiB in all.
        QCOMPARE(slow.readAll(),
            paths[1].toLatin1().repeated(64 * 1024 / paths[1].size() + 1).left(64 * 1024));
    }

    // A body waiting for the disk holds no place among the transfers: while
    // the moves into place are held, the file behind still comes in, and
    // none is reported before it has its name.
    void aBodyWaitingForTheDiskFreesItsPlace()
    {
        struct Gate
        {
            QSemaphore entered;
            QSemaphore release;
        };
        const auto gate = std::make_shared<Gate>();
        FileCommit::SetMove([gate](const QString& temporary, const QString& target) {
            gate->entered.release();
            gate->release.tryAcquire(1, 10000); // bounded: a failing test ends
            return PrivateFiles::MoveIntoPlace(temporary, target);
        });
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        for (int i = 1; i <= 5; ++i)
            emit m_manager->download(elem(QStringLiteral("/static/avatar/avatar-230%1.png").arg(i),
                QString::number(2300 + i)));
        QTRY_COMPARE(gate->entered.available(), 4);
        QTRY_COMPARE(requestedPaths().size(), 5);
        QCOMPARE(ready.size(), 0);
        QCOMPARE(m_manager->GetDownloadingSize(), 5);
        gate->release.release(5);
        QTRY_COMPARE(ready.size(), 5);
        for (int i = 1; i <= 5; ++i)
            QVERIFY(
                QFileInfo::exists(m_dir.filePath(QStringLiteral("cache/avatar-230%1.png").arg(i))));
    }

    void anUnreadableFileIsFetchedAgainWithinALimit()
    {
        QSignalSpy ready(m_manager, &DownldManager::FileReady);
        QSignalSpy failed(m_manager, &DownldManager::FileFailed);
        DownloadElem page = elem(QStringLiteral("/static/page/page-p3.png"), QStringLiteral("p3"),
            DownloadTypeCourseware);
        page.retryTimes = 2;
        emit m_manager->download(page);
        QTRY_COMPARE(ready.size(), 1);
        for (int fetch = 2; fetch <= 3; ++fetch) {
            emit m_manager->retryDownload(DownloadTypeCourseware, QStringLiteral("p3"));
            QTRY_COMPARE(ready.size(), fetch);
        }
        emit m_manager->retryDownload(DownloadTypeCourseware, QStringLiteral("p3"));
        QCOMPARE(failed.size(), 1); // the limit is spent: reported, not fetched
        QCOMPARE(requestedPaths().size(), 3);
        emit m_manager->refreshDownload(DownloadTypeCourseware, QStringLiteral("p3"));
        QTRY_COMPARE(ready.size(), 4); // a refresh always fetches again
        emit m_manager->retryDownload(DownloadTypeCourseware, QStringLiteral("unknown"));
        QCOMPARE(requestedPaths().size(), 4);
    }
};

NVCLASS_TEST_MAIN(TestDownloadManager)
#include "tst_downloadmanager.moc"
