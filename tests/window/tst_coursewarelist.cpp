#include "ClassroomSteps.h"
#include "ClientWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "core/AppNativeProperty.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/PixmapPaint.h"
#include "widgets/RoundProgressBar.h"
#include "window/MainWindow.h"
#include "window/notices/MsgNotifyWindow.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::LoggedRequest;
using nvclass::service::ServiceSettings;
using nvclass::test::WhenReady;

namespace {

constexpr int kWaitMs = 20000;

} // namespace

// The courseware page list of a teacher's classroom window against the
// local classroom service: rows with the page pictures it serves, page
// turns, added and deleted pages, failed and unreadable pictures, and
// uploads of pictures, a sound and a film with their conversion progress.
class TestCoursewareList : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    MemorySecretStore m_secrets;
    std::unique_ptr<nvclass::test::LogCapture> m_log;
    std::unique_ptr<QObject> m_steps;
    QTemporaryDir m_files;

    DataManager* data() { return Nexus::GetDataManager(); }
    PresentationList& list() { return m_window->Middle().Presentations(); }
    PresentationItem* row(int i) { return list().Items().value(i); }
    QString currentBoard() { return Nexus::GetWhiteboardModel()->CurrentWhiteboardId(); }

    void enterAsTeacher()
    {
        QVERIFY(
            nvclass::test::LogIn(*m_window, QStringLiteral("teacher"), QStringLiteral("teach123")));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        QTRY_VERIFY_WITH_TIMEOUT(!list().Items().isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(list().isVisible(), kWaitMs);
    }

    // The page pictures the list reads from now on, and whether any was
    // read on the GUI thread; kept alive by reads still running.
    struct ReadLog
    {
        QMutex mutex;
        QStringList reads;
        bool onGuiThread = false;
    };
    std::shared_ptr<ReadLog> logReads()
    {
        auto log = std::make_shared<ReadLog>();
        QThread* gui = QThread::currentThread();
        list().PictureReader().SetDecode([log, gui](const QString& path, QSize bound) {
            QMutexLocker lock(&log->mutex);
            log->reads << path;
            log->onGuiThread = log->onGuiThread || QThread::currentThread() == gui;
            return PixmapPaint::ReadFitted(path, bound);
        });
        return log;
    }

    QList<LoggedRequest> classroom(int type)
    {
        QList<LoggedRequest> found;
        for (const LoggedRequest& entry : m_service->requestLog().entries()) {
            if (entry.channel == QLatin1String("classroom") && entry.messageType == type)
                found << entry;
        }
        return found;
    }

    QList<LoggedRequest> http(const QString& path)
    {
        QList<LoggedRequest> found;
        for (const LoggedRequest& entry : m_service->requestLog().entries()) {
            if (entry.channel == QLatin1String("http") && entry.path == path)
                found << entry;
        }
        return found;
    }

    static QString presentationIdOf(const LoggedRequest& entry)
    {
        return QJsonDocument::fromJson(entry.body)
            .object()
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("presentationId"))
            .toString();
    }

    QString noticeText()
    {
        MsgNotifyWindow* notice = m_window->Middle().NoticeWindow();
        return notice ? notice->BannerText()->text() : QString();
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    QString writePicture(const QString& name, const QColor& color)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_files.filePath(name);
        image.save(path);
        return path;
    }

    void upload(const QStringList& names)
    {
        nvclass::test::ChooseFilesWhenAsked(m_steps.get(), m_files.path(), names);
        QTest::mouseClick(
            m_window->Middle().findChild<QPushButton*>(QStringLiteral("uploadButton")),
            Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/coursewarelist.ini"));
        SecretStore::SetInstance(&m_secrets);
    }

    void init()
    {
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_steps = std::make_unique<QObject>();
        // Every case fetches the page pictures afresh.
        QDir(AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass/courlist"))
            .removeRecursively();
        Timings::Instance().courseWareDebounceMs = 50;
        ServiceSettings settings;
        settings.conversionStepMs = 300;
        m_service = std::make_unique<ClassroomService>(settings);
        QVERIFY(m_service->start());
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_steps.reset();
        m_window.reset();
        m_service.reset();
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
        Timings::Instance().Reset();
    }

    // Rows for the lesson's pages with the served pictures, the teacher's
    // page marked; a click turns the page for the room once and shows it.
    void theRowsShowThePagesAndAClickTurnsThem()
    {
        enterAsTeacher();
        const QList<CourseWareInfoPtr> pages = data()->CourseWare();
        QCOMPARE(list().Items().size(), pages.size());
        QVERIFY(pages.size() >= 3);
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(row(i)->m_strPresentationId, pages[i]->m_strPresentationId);
            QCOMPARE(row(i)->PageNumLabel()->text(), QString::number(i + 1));
            QTRY_VERIFY_WITH_TIMEOUT(row(i)->Thumbnail()->hasImage(), kWaitMs);
            QTRY_VERIFY(!row(i)->Loading());
        }
        QTRY_COMPARE(list().m_pTeacherPage, row(0));
        QVERIFY(row(0)->PageFocusLabel()->isVisible());
        QCOMPARE(row(0)->PageFocusLabel()->text(), QStringLiteral("老师当前页"));
        QCOMPARE(currentBoard(), pages[0]->m_strWhiteboardId);
        const int width = list().width();
        QCOMPARE(
            row(0)->Thumbnail()->geometry(), QRect(15, 0, width - 30, int((width - 30) * 0.75)));

        QTest::mouseClick(row(1)->Thumbnail(), Qt::LeftButton);
        QCOMPARE(currentBoard(), pages[1]->m_strWhiteboardId);
        QCOMPARE(list().m_pTeacherPage, row(1));
        QVERIFY(!row(0)->PageFocusLabel()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(classroom(258).size(), 1, kWaitMs);
        QCOMPARE(presentationIdOf(classroom(258).first()), pages[1]->m_strPresentationId);
        QCOMPARE(data()->m_strCurPresentationId.get(), pages[1]->m_strPresentationId);

        // The current page again, while the board shows another: only the
        // board switches back.
        Nexus::GetWhiteboardModel()->SetCurrentWhiteboardId(pages[2]->m_strWhiteboardId);
        QTest::mouseClick(row(1)->Thumbnail(), Qt::LeftButton);
        QCOMPARE(currentBoard(), pages[1]->m_strWhiteboardId);
        QTest::qWait(0);
        QCOMPARE(classroom(258).size(), 1);
    }

    // A row made for a page whose picture is already on disk reads it off
    // the GUI thread; its loading animation stops as the picture shows
    // (left running behind it, it would repaint the row at every frame).
    void aRowOfAPictureOnDiskStopsLoadingWhenItShows()
    {
        enterAsTeacher();
        QTRY_VERIFY_WITH_TIMEOUT(row(0)->Thumbnail()->hasImage(), kWaitMs);
        const int before = list().Items().size();
        CourseWareInfoPtr page(new CourseWareInfo);
        page->m_strPresentationId = QStringLiteral("on-disk-copy");
        page->m_strHeadPath = data()->CourseWare().first()->m_strHeadPath;
        list().AddPage(page, before + 1, false);
        list().OnSelfLogin(); // lays the rows out: the new one shows the loading animation
        PresentationItem* added = row(before);
        QVERIFY(added->Loading());
        QTRY_VERIFY_WITH_TIMEOUT(added->Thumbnail()->hasImage(), kWaitMs);
        QVERIFY(!added->Loading());
    }

    // Pictures that arrive after the list was laid out: each row's
    // thumbnail, number and strip stay in that row, and a click where a row
    // shows turns to that row's page.
    void latePicturesStayInTheirRows()
    {
        struct Hold
        {
            QSemaphore release;
            std::atomic<int> waiting { 0 };
        };
        const auto hold = std::make_shared<Hold>();
        list().PictureReader().SetDecode([hold](const QString& path, QSize bound) {
            ++hold->waiting;
            hold->release.acquire();
            return PixmapPaint::ReadFitted(path, bound);
        });
        const auto releaseAtEnd = qScopeGuard([hold] { hold->release.release(1000); });
        enterAsTeacher();
        const int rows = list().Items().size();
        QTRY_COMPARE_WITH_TIMEOUT(hold->waiting.load(), rows, kWaitMs);
        QTRY_VERIFY(row(rows - 1)->isVisible());
        QVERIFY(!row(0)->Thumbnail()->hasImage());
        hold->release.release(rows);
        for (PresentationItem* page : list().Items())
            QTRY_VERIFY_WITH_TIMEOUT(page->Thumbnail()->hasImage(), kWaitMs);
        QTest::qWait(0);

        for (int i = 0; i < rows; ++i) {
            const QRect cell = list().visualItemRect(list().item(i));
            const auto inRow = [&](const QWidget* part) {
                return cell.contains(QRect(part->mapTo(list().viewport(), QPoint()), part->size()));
            };
            QVERIFY2(inRow(row(i)), qPrintable(QStringLiteral("row %1").arg(i + 1)));
            QVERIFY(inRow(row(i)->Thumbnail()));
            QVERIFY(inRow(row(i)->PageNumLabel()));
        }
        QVERIFY(row(0)->PageFocusLabel()->isVisible());

        const QList<CourseWareInfoPtr> pages = data()->CourseWare();
        const QPoint middle = list().visualItemRect(list().item(1)).center();
        QWidget* hit = list().viewport()->childAt(middle);
        QVERIFY(hit);
        QTest::mouseClick(
            hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(list().viewport(), middle));
        QCOMPARE(currentBoard(), pages[1]->m_strWhiteboardId);
        QTRY_COMPARE_WITH_TIMEOUT(classroom(258).size(), 1, kWaitMs);
        QCOMPARE(presentationIdOf(classroom(258).first()), pages[1]->m_strPresentationId);
    }

    // "添加白板" adds a blank page at the end; the delete button of a row
    // removes it from the list and the room, the rows below move up.
    void aPageIsAddedAndDeleted()
    {
        enterAsTeacher();
        const int before = list().Items().size();
        QTest::mouseClick(
            m_window->Middle().findChild<QPushButton*>(QStringLiteral("addBoardButton")),
            Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(list().Items().size(), before + 1, kWaitMs);
        PresentationItem* added = row(before);
        QVERIFY(added->IsBlankPage());
        QVERIFY(!added->Loading());
        QCOMPARE(added->PageNumLabel()->text(), QString::number(before + 1));

        PresentationItem* second = row(1);
        const QString deleted = second->m_strPresentationId;
        const QString third = row(2)->m_strPresentationId;
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(second, &enter);
        QVERIFY(second->DelButton()->isVisible());
        QCOMPARE(second->DelButton()->geometry().right(), second->Thumbnail()->geometry().right());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(second, &leave);
        QVERIFY(!second->DelButton()->isVisible());
        QApplication::sendEvent(second, &enter);
        QTest::mouseClick(second->DelButton(), Qt::LeftButton);
        QCOMPARE(list().Items().size(), before);
        QCOMPARE(row(1)->m_strPresentationId, third);
        QCOMPARE(row(1)->PageNumLabel()->text(), QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(classroom(257).size(), 1, kWaitMs);
        QCOMPARE(presentationIdOf(classroom(257).first()), deleted);
        QTRY_VERIFY(!data()->GetCourseWareById(deleted)); // the echo is applied
        QCOMPARE(list().Items().size(), before);
    }

    // A picture the service cannot give shows the failure image and the
    // refresh button; one that arrives unreadable is fetched again a
    // bounded number of times and then shown as failed too. Refresh fetches
    // it once more.
    void failedAndUnreadablePicturesEndWithTheFailureImage()
    {
        HttpFault unreadable;
        unreadable.kind = HttpFault::Kind::Malformed;
        const QString broken = QStringLiteral("/static/page/page-r10001-p2.png");
        m_service->httpFaults().set(broken, unreadable);
        enterAsTeacher();
        PresentationItem* page = list().ItemById(QStringLiteral("r10001-p2"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->RefreshButton()->isVisible(), kWaitMs);
        QVERIFY(page->Thumbnail()->imagePath().endsWith(QStringLiteral("/fail.png")));
        const int fetches = http(broken).size();
        QVERIFY2(fetches >= 2 && fetches <= 5, qPrintable(QString::number(fetches)));
        QTest::qWait(0);
        QCOMPARE(http(broken).size(), fetches);

        m_service->httpFaults().clear(broken);
        QTest::mouseClick(page->RefreshButton(), Qt::LeftButton);
        QVERIFY(!page->RefreshButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page->Thumbnail()->hasImage(), kWaitMs);
        QTRY_COMPARE(page->Thumbnail()->imagePath(),
            data()->GetCourseWareById(QStringLiteral("r10001-p2"))->m_strHeadPath);
    }

    // Each downloaded page picture is decoded once, on a pool thread, and
    // that one picture is the row's thumbnail.
    void pagePicturesAreReadOnceOffTheGuiThread()
    {
        const auto log = logReads();
        enterAsTeacher();
        for (PresentationItem* page : list().Items())
            QTRY_VERIFY_WITH_TIMEOUT(page->Thumbnail()->hasImage(), kWaitMs);
        QMutexLocker lock(&log->mutex);
        QVERIFY(!log->onGuiThread);
        QCOMPARE(log->reads.size(), list().Items().size());
        for (PresentationItem* page : list().Items()) {
            QCOMPARE(log->reads.count(page->m_strHeadPath), 1);
            const QSize bound = page->Thumbnail()->decodeBound();
            QVERIFY(page->Thumbnail()->imageSize().width() <= bound.width());
            QVERIFY(page->Thumbnail()->imageSize().height() <= bound.height());
        }
    }

    // A page added builds the rows again: the pictures already on disk are
    // read off the GUI thread too, once each, and show in the new rows.
    void rowsBuiltAgainReadThePicturesOnDiskOffTheGuiThread()
    {
        enterAsTeacher();
        for (PresentationItem* page : list().Items())
            QTRY_VERIFY_WITH_TIMEOUT(page->Thumbnail()->hasImage(), kWaitMs);
        const auto log = logReads();
        auto added = CourseWareInfoPtr::create();
        added->m_strPresentationId = QStringLiteral("not-listed-yet");
        list().OnAddNewPage(added);
        QVERIFY(!list().Items().isEmpty());
        for (PresentationItem* page : list().Items())
            QTRY_VERIFY_WITH_TIMEOUT(page->Thumbnail()->hasImage(), kWaitMs);
        QMutexLocker lock(&log->mutex);
        QVERIFY(!log->onGuiThread);
        for (PresentationItem* page : list().Items())
            QCOMPARE(log->reads.count(page->m_strHeadPath), 1);
    }

    // A picture whose row goes, whose file is written again or whose row
    // names another picture while it is read is dropped: nothing shows,
    // nothing is fetched again.
    void aLateReadIsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("row deleted") << "row deleted";
        QTest::newRow("file written again") << "file written";
        QTest::newRow("the row's picture path changed") << "path changed";
    }

    void aLateReadIsDropped()
    {
        QFETCH(QString, change);
        const bool deleteRow = change == QLatin1String("row deleted");
        const QString held = QStringLiteral("r10001-p2");
        // Only the first read of the page waits (rows built again read it
        // once more); the state outlives the case for reads still running.
        struct Hold
        {
            QSemaphore entered;
            QSemaphore release;
            std::atomic<bool> taken { false };
        };
        const auto hold = std::make_shared<Hold>();
        list().PictureReader().SetDecode([hold](const QString& path, QSize bound) {
            if (path.contains(QStringLiteral("p2")) && !hold->taken.exchange(true)) {
                hold->entered.release();
                hold->release.acquire();
            }
            return PixmapPaint::ReadFitted(path, bound);
        });
        // The pool thread must not wait past the case, whatever fails.
        const auto releaseAtEnd = qScopeGuard([hold] { hold->release.release(); });
        enterAsTeacher();
        QTRY_VERIFY_WITH_TIMEOUT(hold->entered.available() == 1, kWaitMs);
        PresentationItem* page = list().ItemById(held);
        QVERIFY(page);
        const QString file = page->m_strHeadPath;
        const int fetches = http(QStringLiteral("/static/page/page-r10001-p2.png")).size();
        if (deleteRow) {
            list().OnDelCoursePage(held);
        } else if (change == QLatin1String("path changed")) {
            page->m_strHeadPath = file + QStringLiteral(".new.png");
        } else {
            QImage other(64, 48, QImage::Format_RGB32);
            other.fill(Qt::magenta);
            QVERIFY(other.save(file));
        }
        hold->release.release();
        QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(QStringLiteral("dropped")), kWaitMs);
        if (!deleteRow)
            QVERIFY(!page->Thumbnail()->hasImage());
        QTest::qWait(0);
        QCOMPARE(http(QStringLiteral("/static/page/page-r10001-p2.png")).size(), fetches);
    }

    // Two pictures go out in one multipart request (files first, then the
    // room and the user); each gets a placeholder row with a ring that
    // follows the conversion, and the converted pages then replace them.
    void uploadedPicturesShowTheirConversion()
    {
        enterAsTeacher();
        const int before = list().Items().size();
        writePicture(QStringLiteral("a.PNG"), Qt::red);
        writePicture(QStringLiteral("b.jpg"), Qt::blue);
        upload({ QStringLiteral("a.PNG"), QStringLiteral("b.jpg") });
        QTRY_COMPARE_WITH_TIMEOUT(list().Items().size(), before + 2, kWaitMs);
        QCOMPARE(noticeText(), QStringLiteral("课件上传成功"));
        const QList<LoggedRequest> posts = http(QStringLiteral("/api/upload/presentation"));
        QCOMPARE(posts.size(), 1);
        const QList<nvclass::service::LoggedPart> parts = posts.first().parts;
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0].name, QStringLiteral("file"));
        QCOMPARE(parts[0].fileName, QStringLiteral("a.PNG"));
        QCOMPARE(parts[0].contentType, QStringLiteral("image/png"));
        QCOMPARE(parts[1].contentType, QStringLiteral("image/jpeg"));
        QCOMPARE(parts[1].fileName, QStringLiteral("b.jpg"));
        QCOMPARE(parts[2].name, QStringLiteral("roomId"));
        QCOMPARE(parts[2].content, data()->m_strRoomId.get().toUtf8());
        QCOMPARE(parts[3].name, QStringLiteral("userId"));
        QCOMPARE(parts[3].content, QByteArray::number(data()->m_dwUserId));

        PresentationItem* placeholder = row(before);
        QVERIFY(placeholder->IsUploadPlaceholder());
        // The ring goes with its placeholder once the pages are converted,
        // which a loaded machine may see before it sees the ring at 50.
        QPointer<RoundProgressBar> ring = placeholder->m_pProgressBar;
        QVERIFY(ring);
        QCOMPARE(ring->parentWidget(), placeholder->Thumbnail());
        QCOMPARE(ring->size(), QSize(60, 60));
        QVERIFY(ring->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!ring || ring->value() >= 50.0, kWaitMs);
        // At 100 the ring goes, and the room's new list replaces the
        // placeholders by the converted pages.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(list().Items().begin(), list().Items().end(),
                [](PresentationItem* item) { return item->IsUploadPlaceholder(); }),
            kWaitMs);
        QCOMPARE(list().Items().size(), before + 2);
        QTRY_VERIFY_WITH_TIMEOUT(row(before + 1)->Thumbnail()->hasImage(), kWaitMs);
    }

    // A sound and a film go to their own addresses with their own types;
    // the service's answer adds no row.
    void soundsAndFilmsGoToTheirAddresses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("sound") << "song.m4a"
                               << "/api/upload/audio"
                               << "audio/m4a";
        QTest::newRow("film") << "lesson.mp4"
                              << "/api/upload/video"
                              << "video/mp4";
    }

    void soundsAndFilmsGoToTheirAddresses()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, type);
        enterAsTeacher();
        const int before = list().Items().size();
        writeFile(name, QByteArray(4096, 'm'));
        upload({ name });
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), QStringLiteral("课件上传成功"), kWaitMs);
        const QList<LoggedRequest> posts = http(path);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().parts.first().contentType, type);
        QCOMPARE(posts.first().parts.first().content.size(), 4096);
        QCOMPARE(list().Items().size(), before);
    }

    // The wait for the reply keeps the window live, but a second upload
    // cannot start inside it; a refused upload says so and adds nothing.
    void aSecondUploadWaitsAndARefusalIsShown()
    {
        enterAsTeacher();
        const int before = list().Items().size();
        writePicture(QStringLiteral("c.png"), Qt::green);
        HttpFault slow;
        slow.kind = HttpFault::Kind::Delay;
        slow.delayMs = 1500;
        slow.remaining = 1;
        m_service->httpFaults().set(QStringLiteral("/api/upload/presentation"), slow);
        bool secondReturned = false;
        WhenReady(
            m_steps.get(), [this] { return list().UploadPhase() == 2; },
            [this, &secondReturned] {
                list().UploadCourse(); // would open a second dialog
                secondReturned = true;
            });
        upload({ QStringLiteral("c.png") });
        QVERIFY(secondReturned);
        QCOMPARE(http(QStringLiteral("/api/upload/presentation")).size(), 1);
        QCOMPARE(list().Items().size(), before + 1);

        HttpFault refused;
        refused.status = 500;
        m_service->httpFaults().set(QStringLiteral("/api/upload/presentation"), refused);
        upload({ QStringLiteral("c.png") });
        QCOMPARE(noticeText(), QStringLiteral("您有课件上传失败,请检查重传..."));
        QCOMPARE(list().Items().size(), before + 1);
    }

    // An upload the service refused, or answered with what cannot be read,
    // stops there: no row, no placeholder with its ring, and the failure is
    // said.
    void aFailedUploadStopsThere_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused by the service") << "refused";
        QTest::newRow("an answer that is not JSON") << "malformed";
        QTest::newRow("an HTTP error") << "status";
    }

    void aFailedUploadStopsThere()
    {
        QFETCH(QString, failure);
        enterAsTeacher();
        const int before = list().Items().size();
        writePicture(QStringLiteral("d.png"), Qt::cyan);
        if (failure == QLatin1String("refused")) {
            data()->m_strRoomId = QString(); // the service refuses an upload for no room
        } else {
            HttpFault fault;
            fault.kind = failure == QLatin1String("malformed") ? HttpFault::Kind::Malformed
                                                               : HttpFault::Kind::Status;
            m_service->httpFaults().set(QStringLiteral("/api/upload/presentation"), fault);
        }
        upload({ QStringLiteral("d.png") });
        QCOMPARE(http(QStringLiteral("/api/upload/presentation")).size(), 1);
        QCOMPARE(noticeText(), QStringLiteral("您有课件上传失败,请检查重传..."));
        QCOMPARE(list().Items().size(), before);
        QVERIFY(std::none_of(list().Items().begin(), list().Items().end(),
            [](PresentationItem* item) { return item->IsUploadPlaceholder(); }));
    }

    // The lesson is left while the reply is awaited: the late reply adds
    // no rows to the emptied list.
    void aReplyAfterLeavingAddsNothing()
    {
        enterAsTeacher();
        writePicture(QStringLiteral("late.png"), Qt::yellow);
        HttpFault slow;
        slow.kind = HttpFault::Kind::Delay;
        slow.delayMs = 1000;
        slow.remaining = 1;
        m_service->httpFaults().set(QStringLiteral("/api/upload/presentation"), slow);
        WhenReady(
            m_steps.get(), [this] { return list().UploadPhase() == 2; },
            [this] { emit list().CleanUp(); });
        upload({ QStringLiteral("late.png") });
        QCOMPARE(http(QStringLiteral("/api/upload/presentation")).size(), 1);
        QVERIFY(list().Items().isEmpty());
    }
};

NVCLASS_TEST_MAIN(TestCoursewareList)
#include "tst_coursewarelist.moc"
