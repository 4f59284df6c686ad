/*
 * Hands classroom messages to a DataManager by direct call and checks its signals and stored
 * marks. Each test gets a new fixture, whose own user is the student 2102; JSON text becomes an
 * object, a handler reads it, and signal spies count and unpack what it announces. Live chat, chat
 * history, likes and marks have handlers of their own, which differ in how they treat missing
 * fields. For marks the order matters: a request puts a mark in the list at once, and the
 * service's reply, matched by uuid, confirms it or takes it back.
 */
#include "ClassroomFixture.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "core/ClassroomTypes.h"
#include "data/chatImageStruct.h"

#include <QDateTime>
#include <QSignalSpy>

// Chat texts, pictures and history, likes and marks, from messages in the
// exact form the classroom channel delivers them.
class TestChatMarks : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomFixture> m_fixture;
    // Valid between init() and cleanup(); a reference kept longer would point at a destroyed
    // fixture.
    DataManager& data() { return m_fixture->data(); }

    // The signal carries the picture inside a QVariant. value<QVariant>() gives that inner variant
    // whether the spy stored it bare or wrapped, and the second value() takes the struct out.
    static chatImageStruct Image(const QSignalSpy& spy, int call)
    {
        return spy.at(call).at(0).value<QVariant>().value<chatImageStruct>();
    }

    void ReplyToMark(const QString& uuid, bool result, int type = 168)
    {
        // The same message type answers a creation and an edit. The uuid and the result go in
        // through one arg() call, so a percent sign in the uuid cannot be taken for a place
        // marker; true and false stay unquoted to be JSON booleans.
        data().OnUserMakeMarkResponse(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":%1,"data":{"uuid":"%2","result":%3}})")
                .arg(type)
                .arg(uuid, result ? QStringLiteral("true") : QStringLiteral("false"))));
    }

private slots:
    // Qt Test calls this before each data row too, so marks, likes and the time of the last mark
    // do not carry over from row to row.
    void init() { m_fixture = std::make_unique<ClassroomFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void chatTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("time");
        // 1700000002999 ms is 1700000002 s: the rest is cut off, where rounding would give
        // 1700000003.
        QTest::newRow("another participant")
            << R"({"type":385,"source":"2101","data":{"sourceId":"2101","operatorUserName":"王老师","content":"<b>hi</b>","timestamp":1700000002999}})"
            << true << 1700000002;
        QTest::newRow("time stamp in milliseconds, cut")
            << R"({"type":385,"data":{"sourceId":"2103","timestamp":2999}})" << true << 2;
        // The ids are compared as numbers: 002102 reads as 2102, the own id, while a comparison of
        // the texts would let the own line through.
        QTest::newRow("own echo with a padded id")
            << R"({"type":385,"data":{"sourceId":"002102","content":"x"}})" << false << 0;
        QTest::newRow("no sourceId") << R"({"type":385,"data":{"content":"x"}})" << false << 0;
        QTest::newRow("another type") << R"({"type":386,"data":{"sourceId":"2101"}})" << false << 0;
        QTest::newRow("data not an object") << R"({"type":385,"data":"x"})" << false << 0;
        QTest::newRow("time stamp beyond any integer reads as none")
            << R"({"type":385,"data":{"sourceId":"2103","timestamp":1e300}})" << true << 0;
        // The value fits 64 bits, but 9000000000000 seconds is beyond the 2147483647 an int can
        // hold; a plain cast would give a meaningless time.
        QTest::newRow("time stamp whose seconds pass an int reads as none")
            << R"({"type":385,"data":{"sourceId":"2103","timestamp":9000000000000000}})" << true
            << 0;
        QTest::newRow("numeric text beyond any integer reads as none")
            << R"({"type":385,"data":{"sourceId":"2103","timestamp":"99999999999999999999"}})"
            << true << 0;
    }

    void chatTexts()
    {
        QFETCH(QString, message);
        QFETCH(bool, shown);
        QFETCH(int, time);
        // Live texts come through DirectShowChatMsg; the lines replayed from the history come
        // through ShowChatMsg.
        QSignalSpy spy(&data(), &DataManager::DirectShowChatMsg);
        data().OnChatMsgRecv(ClassroomFixture::Wire(message));
        QCOMPARE(spy.size(), shown ? 1 : 0);
        if (shown)
            QCOMPARE(spy.at(0).at(2).toInt(), time);
    }

    void chatPictures_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        // %1 is the image id and %2 the time. The time is not quoted, so the rows put a JSON
        // number there.
        const QString full = QStringLiteral(
            R"({"type":386,"source":"2103","data":{"operatorUserName":"学生二","content":{"imageId":"%1","slideUrl":"s","slideSize":"120x90","normalUrl":"n","timestamp":%2}}})");
        QTest::newRow("complete") << full.arg("img1").arg(1700000000000LL) << true;
        QTest::newRow("no image id is still shown") << full.arg("").arg(1700000000000LL) << true;
        // A live picture needs a time, whereas a text without one is shown with time 0.
        QTest::newRow("no time") << full.arg("img1").arg(0) << false;
        QTest::newRow("time beyond any integer is no time")
            << full.arg("img1").arg("-1e300") << false;
        // The sender of a live picture is read from the outer source, so swapping that one quoted
        // id makes it an own echo.
        QTest::newRow("own echo")
            << QString(full.arg("img1").arg(1700000000000LL)).replace("\"2103\"", "\"2102\"")
            << false;
        QTest::newRow("no content")
            << R"({"type":386,"source":"2103","data":{"operatorUserName":"x"}})" << false;
    }

    void chatPictures()
    {
        QFETCH(QString, message);
        QFETCH(bool, shown);
        QSignalSpy spy(&data(), &DataManager::ShowChatImageMsg);
        data().OnChatImageSend(ClassroomFixture::Wire(message));
        QCOMPARE(spy.size(), shown ? 1 : 0);
        if (shown) {
            const chatImageStruct image = Image(spy, 0);
            QCOMPARE(image.m_dwUid, 2103);
            QCOMPARE(image.m_dwTimestamp, 1700000000);
            QCOMPARE(image.m_strSlideSize, QStringLiteral("120x90"));
            QCOMPARE(image.m_strNormalUrl, QStringLiteral("n"));
        }
    }

    void chatHistoryReplaysInOrder()
    {
        QSignalSpy texts(&data(), &DataManager::ShowChatMsg);
        QSignalSpy images(&data(), &DataManager::ShowChatImageMsg);
        QSignalSpy likes(&data(), &DataManager::ShowChatSystemMsg);
        // messageType picks the signal for an entry: 385 a text, 386 a picture, 387 a like. The
        // last entry has no fields, and an entry without a type falls to the texts.
        data().OnChatHistoryMsgRecv(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":417,"data":{"chatHistory":[)"
            R"({"messageType":385,"operatorUserName":"王老师","content":"早","timestamp":5000,"sourceId":"2101"},)"
            R"({"messageType":385,"operatorUserName":"学生一","content":"好","timestamp":"5000"},)"
            R"({"messageType":386,"operatorUserName":"学生二","timestamp":"5000","sourceId":"2103"},)"
            R"({"messageType":387,"operatorUserName":"学生二","content":"赞","timestamp":9000},)"
            R"(42]}})")));
        QCOMPARE(texts.size(), 3); // the stray number reads as a text
        // The like comes back as a like notice, as it was shown live.
        QCOMPARE(likes.size(), 1);
        // Name, text, time and sender: 9000 ms becomes 9, and the sender is 0 because the entry
        // has no sourceId.
        QCOMPARE(likes.at(0),
            (QList<QVariant> { QStringLiteral("学生二"), QStringLiteral("赞"), 9, 0 }));
        QCOMPARE(texts.at(0).at(2).toInt(), 5);
        QCOMPARE(texts.at(0).at(3).toInt(), 2101); // the writer, by id
        QCOMPARE(texts.at(1).at(3).toInt(), 0);
        QCOMPARE(texts.at(1).at(2).toInt(), 0); // a text time stamp reads as 0 here
        QCOMPARE(texts.at(1).at(0).toString(), QStringLiteral("学生一")); // own lines too
        QCOMPARE(images.size(), 1);
        QCOMPARE(Image(images, 0).m_dwTimestamp, 5); // but a picture takes it
        QVERIFY(Image(images, 0).m_strSlideUrl.isEmpty());
    }

    // Time stamps too large for any integer type read as missing in every
    // reader of the chat and the marks.
    void hugeTimeStampsReadAsMissing()
    {
        QSignalSpy texts(&data(), &DataManager::ShowChatMsg);
        QSignalSpy images(&data(), &DataManager::ShowChatImageMsg);
        QSignalSpy likes(&data(), &DataManager::ShowChatSystemMsg);
        data().OnChatHistoryMsgRecv(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":417,"data":{"chatHistory":[)"
                           R"({"messageType":385,"content":"早","timestamp":1e300},)"
                           R"({"messageType":386,"timestamp":-1e300,"sourceId":"2101"}]}})")));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.at(0).at(2).toInt(), 0);
        // The history shows a picture without a usable time, which the live handler would drop.
        QCOMPARE(images.size(), 1);
        QCOMPARE(Image(images, 0).m_dwTimestamp, 0);

        data().OnChatLikeSend(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":387,"data":{"operatorUserName":"x","timestamp":1e300}})")));
        QCOMPARE(likes.size(), 1);
        QCOMPARE(likes.at(0).at(2).toInt(), 0);

        // With a start time set, a missing time counted as 0 would lie 1700000000 seconds before
        // the lesson; the offset must come out as 0 instead.
        data().m_startTm = 1700000000;
        data().OnUserMarkListResponse(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":167,"data":{"markList":[{"uuid":"m1","markTimestamp":-1e300}]}})")));
        QCOMPARE(data().Marks().size(), 1);
        QCOMPARE(data().Marks().first()->m_dwTimeOffset, 0);
    }

    // The own transcoded picture is announced with the service's time stamp
    // as a whole number; one beyond any integer goes out as 0.
    void transcodedPictureTimeStamps_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("sent");
        // As the log line quotes it: the last key of "content".
        QTest::newRow("fraction dropped") << "123.9"
                                          << R"(\"timestamp\":123})";
        QTest::newRow("beyond any integer") << "1e300"
                                            << R"(\"timestamp\":0})";
        QTest::newRow("not a number") << "null"
                                      << R"(\"timestamp\":0})";
    }

    void transcodedPictureTimeStamps()
    {
        QFETCH(QString, timestamp);
        QFETCH(QString, sent);
        // The capture has to be in place before the handler runs, since the outgoing message is
        // checked through the log line it leaves.
        nvclass::test::LogCapture log;
        data().OnChatImageTransResultRecv(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":421,"data":{"imageId":"i","slideUrl":"s","mediumUrl":"m","normalUrl":"n","timestamp":%1}})")
                                                                     .arg(timestamp)));
        // The closing brace in the expected text pins the end of the number, so 123.9 sent
        // unchanged would not match.
        QVERIFY2(nvclass::test::LogCapture::contains(sent), qPrintable(sent));
    }

    void emptyHistoriesShowNothing_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << R"({"type":417,"data":{"chatHistory":[]}})";
        QTest::newRow("object") << R"({"type":417,"data":{"chatHistory":{}}})";
        QTest::newRow("no data") << R"({"type":417})";
    }

    void emptyHistoriesShowNothing()
    {
        QFETCH(QString, message);
        QSignalSpy texts(&data(), &DataManager::ShowChatMsg);
        QSignalSpy images(&data(), &DataManager::ShowChatImageMsg);
        data().OnChatHistoryMsgRecv(ClassroomFixture::Wire(message));
        QCOMPARE(texts.size() + images.size(), 0);
    }

    void likes()
    {
        data().m_dwLikeCount = 7; // the teacher information came first
        // The reply adds its count to the one already held instead of replacing it: 7 + 2 = 9.
        data().OnResponse4GetLikeCount(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":98,"data":{"likedCount":2,"liked":true}})")));
        QCOMPARE(data().m_dwLikeCount.load(), 9);
        QVERIFY(data().m_bLiked);
        data().OnResponse4GetLikeCount(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":98,"data":{}})")));
        QCOMPARE(data().m_dwLikeCount.load(), 9);
        QVERIFY(!data().m_bLiked); // absent "liked" clears it
        for (const char* id : { "1", "9" })
            data().OnMakeLikeSuccess(
                ClassroomFixture::Wire(QStringLiteral(R"({"type":65,"data":{"likedUserId":"%1"}})")
                                           .arg(QLatin1String(id))));
        data().OnMakeLikeSuccess(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":65,"data":"x"})")));
        // Two accepted likes for different ids add one each, and the reply without a data object
        // adds nothing: 9 + 1 + 1 = 11.
        QCOMPARE(data().m_dwLikeCount.load(), 11);
    }

    void likeNotices()
    {
        QSignalSpy shown(&data(), &DataManager::ShowChatSystemMsg);
        QSignalSpy refresh(&data(), &DataManager::UpdateLikeCnt);
        // Sends a notice without a sourceId, which leaves the handler to work out the sender from
        // the name and the own like.
        const auto notice = [this](const QString& name) {
            data().OnChatLikeSend(ClassroomFixture::Wire(QStringLiteral(
                R"({"type":387,"data":{"operatorUserName":"%1","content":"给老师点了赞","timestamp":1000}})")
                                                             .arg(name)));
        };
        // A notice names the liker only: the own name alone is anyone's.
        notice(QStringLiteral("学生二"));
        // The name matches the own one, but no own like has been accepted yet, so the sender stays
        // 0 and m_bLiked stays false.
        notice(QStringLiteral("学生一"));
        QVERIFY(!data().m_bLiked);
        // The service accepts the own like, then tells the room of it.
        data().OnMakeLikeSuccess(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":65,"data":{"likedUserId":"2101"}})")));
        QVERIFY(data().m_bLiked);
        // An accepted like waits for one notice with the own name. This one takes it and gets the
        // own id, which leaves nothing for the next.
        notice(QStringLiteral("学生一"));
        notice(QStringLiteral("学生一")); // another student of the same name
        // A notice that names its liker's id is taken by it.
        data().OnChatLikeSend(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":387,"data":{"operatorUserName":"学生一","sourceId":"2103","content":"赞"}})")));
        QCOMPARE(shown.size(), 5);
        QCOMPARE(refresh.size(), 5);
        QCOMPARE(shown.at(0).at(2).toInt(), 1);
        QList<int> senders;
        for (const QList<QVariant>& arguments : shown)
            senders << arguments.at(3).toInt();
        // In order: another name, the own name before the like, the own name after it, the own
        // name once more, and the id the message gave.
        QCOMPARE(senders, (QList<int> { 0, 0, ClassroomFixture::kSelf, 0, 2103 }));
    }

    void likeRequestsFollowTheRules()
    {
        QSignalSpy notices(&data(), &DataManager::ShowNotice);
        data().m_dwUserRole = RoleTeacher;
        data().OnUserMakeLike();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toInt(), 16777216);
        data().m_dwUserRole = RoleStudent;
        data().m_bLiked = true;
        data().OnUserMakeLike();
        QCOMPARE(notices.size(), 1); // liked already: no notice, nothing sent
    }

    void markList()
    {
        // Offsets are counted in seconds from here: 1700000010000 ms is 1700000010 s, which gives
        // 10 for the first mark.
        data().m_startTm = 1700000000;
        QSignalSpy rendered(&data(), &DataManager::RendMarkList);
        const QString list = QStringLiteral(
            R"({"type":167,"data":{"markList":[)"
            R"({"uuid":"m1","markMessage":"标记 00:10","markTimestamp":1700000010000,"presentationUrl":"u"},)"
            R"({"uuid":"m2","markTimestamp":1699999999500},)"
            R"({"markMessage":"no id"},)"
            R"("skip me"]}})");
        data().OnUserMarkListResponse(ClassroomFixture::Wire(list));
        const QList<MarkInfoPtr> marks = data().Marks();
        // Four entries give three marks: the one without an id is kept with an empty uuid, and the
        // plain string is left out.
        QCOMPARE(marks.size(), 3);
        QCOMPARE(marks[0]->m_dwTimeOffset, 10);
        QCOMPARE(marks[0]->m_dwState, int(MarkInfo::StateSet));
        // 1699999999500 ms is half a second before the start; the offset is held at 0 and does not
        // go negative.
        QCOMPARE(marks[1]->m_dwTimeOffset, 0); // before the start
        QCOMPARE(marks[2]->m_dwTimeOffset, 0); // no time at all
        QVERIFY(marks[2]->m_strUuid.isEmpty());
        QCOMPARE(rendered.size(), 1);
        data().OnUserMarkListResponse(ClassroomFixture::Wire(list));
        QCOMPARE(data().Marks().size(), 6); // not emptied first
        data().OnUserMarkListResponse(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":167,"data":{"markList":[]}})")));
        QCOMPARE(rendered.size(), 2);
    }

    void newMarksAndTheirReplies()
    {
        // A mark needs a page on show. presentationShare makes p1 the current one, and its slide
        // becomes the mark's address, with JSON's \/ read as a plain slash.
        data().GetCourseWare(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":288,"data":{"presentationShare":"p1","presentations":[{"presentationId":"p1","whiteboardId":"w1","slide":"http:\/\/h\/p1.png"}]}})")));
        // 307 seconds are 5 minutes and 7 seconds, hence 05:07. The clock may pass into the next
        // second before the request reads it, so 05:08 is accepted below too.
        data().m_startTm = QDateTime::currentSecsSinceEpoch() - 307;
        QSignalSpy notices(&data(), &DataManager::ShowNotice);
        QSignalSpy added(&data(), &DataManager::AddNewMarkItem);
        data().OnUserMakeMarkRequest();
        QCOMPARE(data().Marks().size(), 1);
        const MarkInfoPtr mark = data().Marks().first();
        QVERIFY(mark->m_strText == QStringLiteral("标记 05:07")
            || mark->m_strText == QStringLiteral("标记 05:08"));
        QCOMPARE(mark->m_strPresentationUrl, QStringLiteral("http://h/p1.png"));

        data().OnUserMakeMarkRequest(); // at once again: too often
        QCOMPARE(data().Marks().size(), 1);
        QCOMPARE(notices.last().at(0).toInt(), 67108864);

        ReplyToMark(mark->m_strUuid, true);
        QCOMPARE(added.size(), 1);
        QCOMPARE(notices.last().at(0).toInt(), 134217728);

        // A refused creation is taken back, so it does not count.
        data().m_dwLastMarkTime = QDateTime::currentSecsSinceEpoch() - 5;
        // Five seconds since the last mark is past the limit of three, so this request goes
        // through.
        data().OnUserMakeMarkRequest();
        QCOMPARE(data().Marks().size(), 2);
        ReplyToMark(data().Marks().last()->m_strUuid, false);
        QCOMPARE(data().Marks().size(), 1);
        QCOMPARE(added.size(), 1);
    }

    void markLimits_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("marks");
        QTest::addColumn<int>("secondsSinceLast");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("notice");
        QTest::addColumn<bool>("created");
        // No time has passed since the last mark, yet the mark is made: the waiting time is not
        // applied while the list is empty.
        QTest::newRow("first mark") << int(RoleStudent) << 0 << 0 << "p1" << 0 << true;
        // More than three seconds must pass, so 4 is enough and 3, in the next row, is not.
        QTest::newRow("four seconds later") << int(RoleStudent) << 1 << 4 << "p1" << 0 << true;
        QTest::newRow("exactly three seconds later")
            << int(RoleStudent) << 1 << 3 << "p1" << 67108864 << false;
        QTest::newRow("two seconds later")
            << int(RoleStudent) << 1 << 2 << "p1" << 67108864 << false;
        // The limit on the number is looked at before the role: this teacher gets its notice,
        // while the teacher with no marks is turned away without one.
        QTest::newRow("fifty marks, even a teacher")
            << int(RoleTeacher) << 50 << 60 << "p1" << 33554432 << false;
        QTest::newRow("teacher") << int(RoleTeacher) << 0 << 0 << "p1" << 0 << false;
        QTest::newRow("no page shown") << int(RoleStudent) << 0 << 0 << "" << 0 << false;
        QTest::newRow("unknown page") << int(RoleStudent) << 0 << 0 << "p9" << 0 << false;
    }

    void markLimits()
    {
        QFETCH(int, role);
        QFETCH(int, marks);
        QFETCH(int, secondsSinceLast);
        QFETCH(QString, page);
        QFETCH(int, notice);
        QFETCH(bool, created);
        // No presentationShare here, so the current page is the one each row sets by hand; p9 is
        // not among the presentations.
        data().GetCourseWare(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":288,"data":{"presentations":[{"presentationId":"p1","whiteboardId":"w1","slide":"s.png"}]}})")));
        data().m_strCurPresentationId = page;
        data().m_dwUserRole = role;
        for (int i = 0; i < marks; ++i) {
            auto mark = MarkInfoPtr::create();
            mark->m_strUuid = QString::number(i);
            data().AppendMark(mark);
        }
        // A fixed clock: the rule is judged at the exact second, not at
        // whatever second the machine reaches meanwhile.
        constexpr qint64 kNow = 1800000000;
        data().m_fnSecondsNow = [] { return kNow; };
        data().m_dwLastMarkTime = kNow - secondsSinceLast;
        QSignalSpy notices(&data(), &DataManager::ShowNotice);
        data().OnUserMakeMarkRequest();
        QCOMPARE(notices.isEmpty() ? 0 : notices.first().at(0).toInt(), notice);
        QCOMPARE(data().Marks().size(), marks + (created ? 1 : 0));
    }

    void editsAndDeletions()
    {
        auto mark = MarkInfoPtr::create();
        mark->m_strUuid = QStringLiteral("m1");
        // Both texts are set, as for a mark the service has accepted; the accepted one is what a
        // refused edit falls back to.
        mark->m_strText = mark->m_strAcceptedText = QStringLiteral("标记 00:10");
        data().AppendMark(mark);
        QSignalSpy refused(&data(), &DataManager::MarkEditRefused);
        QSignalSpy added(&data(), &DataManager::AddNewMarkItem);

        data().OnUserEditMarkRequest(QStringLiteral("m1"), QStringLiteral("第一次"));
        // The edit puts a new record in the place of the old one, so the mark has to be fetched by
        // its id again after each step.
        QCOMPARE(data().GetMarkItemById("m1")->m_dwState, int(MarkInfo::StateEdited));
        QCOMPARE(mark->m_strText, QStringLiteral("标记 00:10")); // a held record never changes
        ReplyToMark(QStringLiteral("m1"), true);
        QCOMPARE(data().GetMarkItemById("m1")->m_strText, QStringLiteral("第一次"));
        QCOMPARE(added.size(), 0); // an edit is no new mark

        // The first edit was accepted, so a refusal now goes back to its text and not to the first
        // one, 标记 00:10.
        data().OnUserEditMarkRequest(QStringLiteral("m1"), QStringLiteral("第二次"));
        ReplyToMark(QStringLiteral("m1"), false);
        // Refused: the text the service holds comes back, and the pane hears of it.
        QCOMPARE(data().GetMarkItemById("m1")->m_strText, QStringLiteral("第一次"));
        QCOMPARE(refused.size(), 1);

        QSignalSpy deleted(&data(), &DataManager::DeleteMarkItem);
        data().OnUserDelMarkResponse(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":169,"data":{"uuid":"m1","result":false}})")));
        QVERIFY(data().GetMarkItemById("m1"));
        data().OnUserDelMarkResponse(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":169,"data":{"uuid":"nope","result":true}})")));
        QCOMPARE(deleted.size(), 1); // forwarded, the pane finds no row
        data().OnUserDelMarkResponse(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":169,"data":{"uuid":"m1","result":true}})")));
        QVERIFY(!data().GetMarkItemById("m1"));
        ReplyToMark(QStringLiteral("m1"), true); // unknown now: only logged
        QCOMPARE(added.size(), 0);
    }

    void duplicateMarkIdsActOnTheFirst()
    {
        // Repeated lists can leave marks with the same uuid, so a lookup takes the first and a
        // removal takes out one, after which the second is found.
        for (const char* text : { "a", "b" }) {
            auto mark = MarkInfoPtr::create();
            mark->m_strUuid = QStringLiteral("same");
            mark->m_strText = QLatin1String(text);
            data().AppendMark(mark);
        }
        QCOMPARE(data().GetMarkItemById("same")->m_strText, QStringLiteral("a"));
        data().RemoveMarkItemById(QStringLiteral("same"));
        QCOMPARE(data().GetMarkItemById("same")->m_strText, QStringLiteral("b"));
    }
};

NVCLASS_TEST_MAIN_CORE(TestChatMarks)
#include "tst_chatmarks.moc"
