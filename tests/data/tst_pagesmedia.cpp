/*
 * Drives a DataManager with raw classroom messages and checks the pages, media and signals that
 * result. Each test passes JSON text through ClassroomFixture::Wire into a handler, then reads the
 * stored records back and counts signals with QSignalSpy. A new fixture is built before every test
 * and every data row, so no page or medium carries over. Page tests also depend on readiness:
 * until both the user list and the page list are in, new pages are stored but not announced.
 */
#include "ClassroomFixture.h"
#include "TestEnv.h"

#include "core/ClassroomTypes.h"

#include <QSignalSpy>

// Courseware pages, page turns and deletions, shared media and conversion
// progress, from messages in the exact form the classroom channel delivers.
class TestPagesMedia : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomFixture> m_fixture;
    DataManager& data() { return m_fixture->data(); }

    // Builds a type 288 message. Each arg call takes its two values at once, so a percent sign
    // inside a value is not expanded again. For id p2 the whiteboard id is p2-wb and the slide's
    // file name page-p2.png; the lookups in the tests rely on this pattern.
    static QString PageList(const QString& shared, const QStringList& ids)
    {
        QStringList pages;
        for (const QString& id : ids)
            pages << QStringLiteral(
                R"({"presentationId":"%1","whiteboardId":"%1-wb","slide":"%2/page-%1.png","type":"pdf"})")
                         .arg(id, QStringLiteral("http://127.0.0.1/static/page"));
        return QStringLiteral(
            R"({"type":288,"data":{"presentationShare":"%1","presentations":[%2]}})")
            .arg(shared, pages.join(QLatin1Char(',')));
    }

    QStringList PageIds()
    {
        QStringList ids;
        for (const CourseWareInfoPtr& page : data().CourseWare())
            ids << page->m_strPresentationId;
        return ids;
    }

    // Empty lists are enough, since their arrival is what counts. Without this call new pages
    // belong to the preparation and AddNewPage stays silent, as pageListKeepsOrderAndKnownRecords
    // shows.
    void MarkClassroomReady()
    {
        // Both lists in: later pages count as new ones.
        data().GetUserList(ClassroomFixture::Wire(QStringLiteral(R"({"data":{"userList":[]}})")));
        data().GetCourseWare(ClassroomFixture::Wire(PageList(QString(), {})));
    }

private slots:
    void init() { m_fixture = std::make_unique<ClassroomFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void pageListKeepsOrderAndKnownRecords()
    {
        QSignalSpy turns(&data(), &DataManager::RemoteTrunPage);
        QSignalSpy added(&data(), &DataManager::AddNewPage);
        data().GetCourseWare(ClassroomFixture::Wire(PageList("p1", { "p1", "p3" })));
        const CourseWareInfoPtr first = data().GetCourseWareById(QStringLiteral("p1"));
        QCOMPARE(turns.size(), 1);
        QCOMPARE(data().m_strCurPresentationId.get(), QStringLiteral("p1"));
        // p2 comes in between two known pages. The order must follow the message; appending new
        // pages would give p1, p3, p2.
        data().GetCourseWare(ClassroomFixture::Wire(PageList("p1", { "p1", "p2", "p3" })));
        QCOMPARE(PageIds(), (QStringList { "p1", "p2", "p3" }));
        QCOMPARE(data().GetCourseWareById(QStringLiteral("p1")), first); // untouched
        QCOMPARE(turns.size(), 1); // the shared page did not change
        QCOMPARE(added.size(), 0); // not ready yet: the readiness step lists them
        QCOMPARE(
            data().GetWhiteboardIdByPresentationId(QStringLiteral("p2")), QStringLiteral("p2-wb"));
        QCOMPARE(
            data().GetPresentationIdByWhiteboardId(QStringLiteral("p3-wb")), QStringLiteral("p3"));
        QVERIFY(data().GetWhiteboardIdByPresentationId(QStringLiteral("nope")).isEmpty());
        // The local file lies in a folder named after the presentation id and keeps the file name
        // of the slide.
        QVERIFY(data()
                    .GetHeadPathByWhiteboardId(QStringLiteral("p2-wb"))
                    .endsWith(QLatin1String("/p2/page-p2.png")));
    }

    void pagesAddedDuringTheLessonAnnounceTheNewest()
    {
        MarkClassroomReady();
        QSignalSpy added(&data(), &DataManager::AddNewPage);
        data().GetCourseWare(ClassroomFixture::Wire(PageList(QString(), { "a", "b" })));
        // Two new pages in one message raise one signal, which carries the last of them.
        QCOMPARE(added.size(), 1);
        QCOMPARE(
            added.at(0).at(0).value<CourseWareInfoPtr>()->m_strPresentationId, QStringLiteral("b"));
    }

    void blankPagesAndUnsafeIdsStayInTheCache()
    {
        data().GetCourseWare(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":288,"data":{"presentations":[)"
            R"({"presentationId":"b1","whiteboardId":"w","slide":"%1/blank.jpg"},)"
            R"({"presentationId":"../../etc","whiteboardId":"w2","slide":"%1/p.png"}]}})")
                                                        .arg(QStringLiteral("http://h/x"))));
        const QString cache = m_fixture->profile().m_strCachePath;
        // A slide named blank.jpg gets no folder of its own: its image is blank.png in the cache,
        // and its download path is the cache path itself.
        const CourseWareInfoPtr blank = data().GetCourseWareById(QStringLiteral("b1"));
        QCOMPARE(blank->m_strHeadPath, cache + QStringLiteral("blank.png"));
        QCOMPARE(blank->m_strDownloadPath, cache);
        // The record is kept under the id exactly as sent; only the folder derived from it is
        // changed.
        const CourseWareInfoPtr unsafe = data().GetCourseWareById(QStringLiteral("../../etc"));
        // One folder right inside the cache, whatever the id spells.
        QVERIFY(unsafe->m_strDownloadPath.startsWith(cache));
        // The id holds two slashes. None may be left after the cache path, as each would add a
        // folder level.
        QVERIFY(!unsafe->m_strDownloadPath.mid(cache.size()).contains(QLatin1Char('/')));
    }

    void badPageListsStillCountAsReceived_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("empty list") << R"({"type":288,"data":{"presentations":[]}})";
        QTest::newRow("list not an array") << R"({"type":288,"data":{"presentations":{}}})";
        QTest::newRow("no data") << R"({"type":288})";
        QTest::newRow("elements of other types")
            << R"({"type":288,"data":{"presentations":[1,"x",null]}})";
    }

    void badPageListsStillCountAsReceived()
    {
        QFETCH(QString, message);
        QSignalSpy lists(&data(), &DataManager::DataPrepPhaseChanged);
        data().GetCourseWare(ClassroomFixture::Wire(message));
        // Readiness needs the page list to have arrived, so even a list without usable pages
        // reports its phase once. Otherwise the classroom would go on waiting for it.
        QCOMPARE(lists.size(), 1);
        QVERIFY(data().CourseWare().isEmpty());
    }

    void remotePageTurns_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("current");
        QTest::newRow("another user's turn")
            << R"({"type":258,"source":"2101","data":{"presentationId":"p2"}})"
            << "p2";
        // 2102 is the own user. The own turn coming back is skipped, so a late echo cannot pull
        // the user back to a page already left.
        QTest::newRow("own turn echoed")
            << R"({"type":258,"source":"2102","data":{"presentationId":"p2"}})"
            << "p1";
        QTest::newRow("unknown page")
            << R"({"type":258,"source":"2101","data":{"presentationId":"p9"}})"
            << "p1";
        QTest::newRow("no data") << R"({"type":258,"source":"2101"})"
                                 << "p1";
    }

    void remotePageTurns()
    {
        QFETCH(QString, message);
        QFETCH(QString, current);
        data().GetCourseWare(ClassroomFixture::Wire(PageList("p1", { "p1", "p2" })));
        // Made after the list, which itself turns to the shared page p1 and would be counted.
        QSignalSpy turns(&data(), &DataManager::RemoteTrunPage);
        data().OnRemoteTrunPage(ClassroomFixture::Wire(message));
        QCOMPARE(data().m_strCurPresentationId.get(), current);
        // Each ignored message leaves p1 current, so p1 stands for no signal and p2 for exactly
        // one.
        QCOMPARE(turns.size(), current == QLatin1String("p1") ? 0 : 1);
    }

    void pageDeletion()
    {
        data().GetCourseWare(ClassroomFixture::Wire(PageList("p1", { "p1", "p2" })));
        const CourseWareInfoPtr held = data().GetCourseWareById(QStringLiteral("p2"));
        QSignalSpy deleted(&data(), &DataManager::DelCoursePage);
        data().OnRemoteDelPage(ClassroomFixture::Wire(QStringLiteral(R"({"type":257})")));
        QCOMPARE(deleted.size(), 0); // no data: the empty id names no page
        // The source is the own user: unlike an own page turn, an own deletion that comes back is
        // carried out.
        data().OnRemoteDelPage(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":257,"source":"2102","data":{"presentationId":"p2"}})")));
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(PageIds(), QStringList { "p1" });
        QCOMPARE(held->m_strPresentationId, QStringLiteral("p2")); // still readable by a pane
    }

    // A list asked for at once makes a pending, debounced request needless.
    void anImmediateCourseWareRequestCancelsThePendingOne()
    {
        // true asks for the debounced request, which stays pending; false asks at once.
        emit data().Request4GetCourseWare(true);
        QVERIFY(data().CourseWareRequestPending());
        emit data().Request4GetCourseWare(false);
        QVERIFY(!data().CourseWareRequestPending());
    }

    // Asked for without saying how, the list waits for a burst of changes to
    // end.
    void theCourseWareRequestIsDebouncedByDefault()
    {
        // No argument is passed. moc also registers a signal with a default argument in its
        // shorter form, so this call takes the default, which must mean debounced.
        QVERIFY(QMetaObject::invokeMethod(&data(), "Request4GetCourseWare"));
        QVERIFY(data().CourseWareRequestPending());
    }

    void mediaList_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shared");
        QTest::addColumn<int>("playState");
        QTest::addColumn<int>("seek");
        QTest::addColumn<QString>("sharedId");
        QTest::newRow("play") << "play"
                              << "v1" << 1 << 42 << "v1";
        QTest::newRow("pause") << "pause"
                               << "v1" << 2 << 42 << "v1";
        // Each message carries seek 42, but it is taken over only for a listed medium that is
        // shared with play (state 1) or pause (state 2). Here and in the next row state and seek
        // stay 0, and no medium counts as shared.
        QTest::newRow("hidden") << "hidden"
                                << "v1" << 0 << 0 << "";
        QTest::newRow("shared medium not listed") << "play"
                                                  << "v9" << 0 << 0 << "";
    }

    void mediaList()
    {
        QFETCH(QString, status);
        QFETCH(QString, shared);
        QFETCH(int, playState);
        QFETCH(int, seek);
        QFETCH(QString, sharedId);
        // Four entries: a video, an audio, one of an unknown type and the bare number 7. The 7 is
        // skipped and the unknown type is kept as TypeUnknown, which gives the three records
        // counted below.
        data().GetMediaList(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":484,"data":{"mediaShare":"%1","mediaStatus":"%2","seek":42,"medias":[)"
            R"({"type":"video","mediaId":"v1","slide":"s","url":"u1","duration":90},)"
            R"({"type":"audio","mediaId":"a1","url":"u2","duration":1.5},)"
            R"({"type":"slides","mediaId":"x1"},7]}})")
                                                       .arg(shared, status)));
        const QList<MediaInfoPtr> medias = data().Medias();
        QCOMPARE(medias.size(), 3);
        const MediaInfoPtr video = data().GetMediaInfoById(QStringLiteral("v1"));
        QCOMPARE(video->mediaType, int(MediaInfo::TypeVideo));
        QCOMPARE(video->duration, 90);
        // 1.5 is not rounded to 1 or 2; a duration that is no whole number reads as 0.
        QCOMPARE(data().GetMediaInfoById(QStringLiteral("a1"))->duration, 0); // a fraction
        QCOMPARE(
            data().GetMediaInfoById(QStringLiteral("x1"))->mediaType, int(MediaInfo::TypeUnknown));
        QCOMPARE(video->playState, playState);
        QCOMPARE(video->seek, seek);
        QCOMPARE(data().m_strMediaId.get(), sharedId);
    }

    void mediaListedAgainKeepsItsRecord()
    {
        const auto list = [this](const char* url, const char* status) {
            data().GetMediaList(ClassroomFixture::Wire(QStringLiteral(
                R"({"type":484,"data":{"mediaShare":"v1","mediaStatus":"%2","medias":[{"type":"video","mediaId":"v1","url":"%1"}]}})")
                                                           .arg(QLatin1String(url),
                                                               QLatin1String(status))));
        };
        // The second list differs in address and status. The known record keeps its first address,
        // while the new status still takes effect.
        list("first", "play");
        list("second", "hidden");
        QCOMPARE(data().Medias().size(), 1);
        QCOMPARE(data().GetMediaInfoById(QStringLiteral("v1"))->urlPath, QStringLiteral("first"));
        // Hidden: nothing is shared any more, so the centre area shows pages.
        QVERIFY(data().m_strMediaId.get().isEmpty());
    }

    void closingTheSharedMedium()
    {
        data().GetMediaList(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":484,"data":{"mediaShare":"v1","mediaStatus":"play","medias":[{"type":"video","mediaId":"v1"},{"type":"audio","mediaId":"a1"}]}})")));
        QSignalSpy destroyed(&data(), &DataManager::DestroyAvPlayer);
        data().OnMediaClose(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":456,"data":{"mediaId":"a1"}})")));
        // a1 is not the shared medium, yet its close is passed on: DestroyAvPlayer goes out for
        // either listed medium, while m_strMediaId is emptied only by the close of the shared one.
        QCOMPARE(destroyed.size(), 1);
        QCOMPARE(data().m_strMediaId.get(), QStringLiteral("v1")); // another medium closed
        data().OnMediaClose(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":456,"data":{"mediaId":"v1"}})")));
        QCOMPARE(destroyed.size(), 2);
        QVERIFY(data().m_strMediaId.get().isEmpty());
        QCOMPARE(data().Medias().size(), 2); // records stay
        data().OnMediaClose(ClassroomFixture::Wire(QStringLiteral(R"({"type":456})")));
        data().OnMediaClose(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":456,"data":{"mediaId":"nope"}})")));
        QCOMPARE(destroyed.size(), 2);
    }

    void badMediaListsChangeNothing_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("no data") << R"({"type":484})";
        QTest::newRow("medias not an array")
            << R"({"type":484,"data":{"medias":{"mediaId":"v1"}}})";
        // v1 is named as shared and playing, but no entry matches it, so it is not taken over.
        QTest::newRow("empty medias")
            << R"({"type":484,"data":{"mediaShare":"v1","mediaStatus":"play","medias":[]}})";
    }

    void badMediaListsChangeNothing()
    {
        QFETCH(QString, message);
        data().GetMediaList(ClassroomFixture::Wire(message));
        QVERIFY(data().Medias().isEmpty());
        QVERIFY(data().m_strMediaId.get().isEmpty());
    }

    void conversionProgress_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QString>("presentationId");
        QTest::newRow("number") << R"({"presentationId":"p1","progress":45})" << 1 << "p1";
        // Progress must be a JSON number; as text it is dropped without a report. An id of the
        // wrong type, as in the next row, merely reads as empty.
        QTest::newRow("progress as text")
            << R"({"presentationId":"p1","progress":"45"})" << 0 << "";
        QTest::newRow("id as number") << R"({"presentationId":7,"progress":45})" << 1 << "";
        QTest::newRow("no progress") << R"({"presentationId":"p1"})" << 0 << "";
        QTest::newRow("data not an object") << R"("p1")" << 0 << "";
    }

    void conversionProgress()
    {
        QFETCH(QString, data);
        QFETCH(int, reports);
        QFETCH(QString, presentationId);
        // The fetched QString data hides the method of the same name, hence this->data().
        QSignalSpy progress(&this->data(), &DataManager::uploadProgress);
        this->data().GetCourseTransProgress(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":289,"data":%1})").arg(data)));
        QCOMPARE(progress.size(), reports);
        if (reports) {
            // The signal carries the progress, then 100, then the presentation id. Rows without a
            // report leave their id column unchecked.
            QCOMPARE(progress.at(0).at(0).toLongLong(), 45);
            QCOMPARE(progress.at(0).at(1).toLongLong(), 100);
            QCOMPARE(progress.at(0).at(2).toString(), presentationId);
        }
    }
};

NVCLASS_TEST_MAIN_CORE(TestPagesMedia)
#include "tst_pagesmedia.moc"
