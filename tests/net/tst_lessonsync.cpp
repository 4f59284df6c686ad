/*
 * Runs client data layers against a classroom service started afresh for each test, and checks
 * both what the clients end up showing and which messages the service received from them. A test
 * joins its clients, emits a request signal on one client's data layer, then waits for the effect
 * on the others or for the message in the service's record. Results arrive asynchronously, so
 * expected changes are polled for. To show that something was not sent, several tests send a later
 * message and wait for that one before counting. The clients hold on to the service, so they live
 * as locals of a test and are gone before it is torn down.
 */
#include "TestEnv.h"

#include "ClientHarness.h"
#include "ServiceLog.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "data/chatImageStruct.h"
#include "platform/UserDefaults.h"
#include "whiteboard/Shape.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

// Two or three clients' data layers in one lesson of the local classroom
// service: what one of them does reaches the others.
class TestLessonSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;

    // Needs the service that init() started. The caller owns the client, and letting it go out of
    // scope ends it before cleanup() runs.
    std::unique_ptr<ClientHarness> join(const char* login)
    {
        return ClientHarness::Joined(*m_service, login);
    }

    // Gives the rights of `uid` as `viewer` sees them, or -1 while the viewer does not know that
    // user. As -1 has every bit set, a bit test alone cannot tell an unknown user from one holding
    // the right; wait for a value of at least 0 before taking a baseline.
    static int permissionOf(ClientHarness& viewer, int uid)
    {
        const UserInfoPtr user = viewer.data().GetUserInfo(uid);
        return user ? user->m_dwPermission : -1;
    }

    // Waits until the service has received a message of `type` from `uid`.
    bool serviceGot(int uid, int type, int count = 1)
    {
        // The record is counted again on every poll, and events are processed in between. More
        // messages than `count` also satisfy it; after ten seconds it gives up and returns false,
        // which fails the QVERIFY around the call.
        return QTest::qWaitFor(
            [&] { return SentMessages(*m_service, uid, type).size() >= count; }, 10000);
    }

private slots:
    void initTestCase()
    {
        // Settings go to a file in the test's own home, so a run neither reads nor changes those
        // of the person running it.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/lessonsync.ini"));
    }

    void init()
    {
        // A new service per test means message counts, likes, marks and boards start from the same
        // state whatever ran before. If it does not start, Qt Test skips the test function.
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
    }

    // Runs after the test function has returned, so its local clients are already destroyed when
    // the service goes.
    void cleanup() { m_service.reset(); }

    void rightsApplyWhenTheRoomEchoesThem()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        auto other = join("student2");
        const int uid = student->userId();
        // Both onlookers must know the student before a baseline is read, or `before` could be -1.
        QTRY_VERIFY(permissionOf(*teacher, uid) >= 0 && permissionOf(*other, uid) >= 0);
        const int before = permissionOf(*teacher, uid);
        // The right has to be missing at the start; otherwise the grant would change nothing and
        // the comparisons below would prove nothing.
        QVERIFY(!(before & PermissionMicrophone));
        // The spies are set up before the request so that no signal can slip past them.
        QueuedSpy notices(&student->data(), &DataManager::ShowNotice);
        QueuedSpy talkModes(&student->data(), &DataManager::TalkModeChanged);

        // Sending changes nothing on the sender's side yet.
        teacher->onDataThread([&] {
            // Called directly, with the check in the same function, so the echo cannot be handled
            // on this thread between the two. The value must still be the old one at that point.
            teacher->data().OnLocalUsrPermChange(193, 10002, PermissionMicrophone, uid);
            QCOMPARE(permissionOf(*teacher, uid), before);
        });
        // The sender learns of its own grant from the room's echo just as the others do. Only the
        // one bit is added; the rest of the mask must survive.
        QTRY_COMPARE(permissionOf(*teacher, uid), before | PermissionMicrophone);
        QTRY_COMPARE(permissionOf(*other, uid), before | PermissionMicrophone);
        QTRY_COMPARE(student->data().Permission(), before | PermissionMicrophone);
        QTRY_COMPARE(notices.size(), 1);
        // The affected student is told with notice 1 when the right is given and with notice 2
        // when it is taken away.
        QCOMPARE(notices.first().first().toInt(), 1);
        QTRY_COMPARE(talkModes.size(), 1);

        // The same request with 10001 in place of 10002 clears the bit again. As the bit was
        // absent at first, the expected mask equals `before`.
        emit teacher->data().LocalUsrPermChange(193, 10001, PermissionMicrophone, uid);
        QTRY_COMPARE(student->data().Permission(), before & ~PermissionMicrophone);
        QTRY_COMPARE(permissionOf(*other, uid), before & ~PermissionMicrophone);
        QTRY_COMPARE(notices.size(), 2);
        QCOMPARE(notices.last().first().toInt(), 2);
    }

    // The refusal gives the student no answer to wait for, so the test uses a second, permitted
    // grant as a marker and looks at the rights once that has arrived.
    void aStudentCannotGrantRights()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        auto other = join("student2");
        const int uid = student->userId();
        QTRY_VERIFY(permissionOf(*teacher, uid) >= 0);
        const int before = permissionOf(*teacher, uid);
        emit student->data().LocalUsrPermChange(193, 10002, PermissionWhiteboard, uid);
        // The student's message must have reached the service before the teacher's is sent. They
        // come from different clients, so without this wait either could arrive first and the
        // marker would prove nothing.
        QVERIFY(serviceGot(uid, 193));
        // A later grant by the teacher went round after it: every client
        // has handled the student's message by the time this one arrives.
        emit teacher->data().LocalUsrPermChange(193, 10002, PermissionCamera, other->userId());
        QTRY_VERIFY(permissionOf(*teacher, other->userId()) & PermissionCamera);
        QTRY_VERIFY(permissionOf(*student, other->userId()) & PermissionCamera);
        QVERIFY(!(permissionOf(*teacher, uid) & PermissionWhiteboard));
        QVERIFY(!(permissionOf(*student, uid) & PermissionWhiteboard));
        // Compares the whole mask, so a change to some other right would show up as well.
        QCOMPARE(permissionOf(*teacher, uid), before);
    }

    void aRemovedStudentLogsOutAndLeaves()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        auto other = join("student2");
        // The student to be removed is the third client; student1 stays as the witness that the
        // rest of the room is left alone.
        const int uid = other->userId();
        QTRY_VERIFY(permissionOf(*teacher, uid) >= 0);
        QueuedSpy exits(&other->data(), &DataManager::Exit);
        QueuedSpy notices(&other->data(), &DataManager::ShowNotice);
        QueuedSpy logouts(&teacher->data(), &DataManager::UserLogout);
        // As the classroom window does when the data layer asks it to exit.
        QObject::connect(&other->data(), &DataManager::Exit, &other->data(),
            &DataManager::OnCleanUp, Qt::QueuedConnection);

        // The queued connection above matters: the slot runs only after the code that emits Exit
        // has returned, so the users and the channel are not cleared from under it.
        emit teacher->data().LocalUsrPermChange(160, 10001, PermissionRemove, uid);

        QTRY_COMPARE(exits.size(), 1);
        QTRY_VERIFY(notices.size() >= 1);
        // Takes the last notice, since the wait before it accepts one or more.
        QCOMPARE(notices.last().first().toInt(), 256);
        // The removed client sends its own logout; it does not merely disappear. Waiting here also
        // makes the last() below valid, as there is then at least one such message.
        QVERIFY(serviceGot(uid, 130));
        const QJsonObject logout = SentMessages(*m_service, uid, 130).last();
        // The type sets this logout down as a removal.
        QCOMPARE(logout.value("data").toObject().value("type").toString(),
            QStringLiteral("kickedLogout"));
        QTRY_VERIFY(other->data().Users().isEmpty()); // cleaned up
        QTRY_VERIFY(!other->data().Channel());
        // Both remaining clients drop the user from their lists, the one who asked for the removal
        // and the one who only watched.
        QTRY_VERIFY(!teacher->data().GetUserInfo(uid));
        QTRY_VERIFY(!student->data().GetUserInfo(uid));
        QTRY_VERIFY(!logouts.isEmpty());
        // The others stay in the lesson.
        QVERIFY(student->data().Channel());
        // No logout from the bystander, so the removal acted on `uid` alone.
        QCOMPARE(SentMessages(*m_service, student->userId(), 130).size(), 0);
    }

    void chatTextsAndHistory()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        QueuedSpy teacherLines(&teacher->data(), &DataManager::DirectShowChatMsg);
        QueuedSpy ownLines(&student->data(), &DataManager::DirectShowChatMsg);
        // Chinese text, markup, an entity and an emoji that takes two UTF-16 units: each would
        // come out changed if some step escaped, stripped or re-encoded the text.
        const QString text = QStringLiteral("老师好 <b>&amp;</b> 😀");
        emit student->data().SendChatMsg(text);
        QTRY_COMPARE(teacherLines.size(), 1);
        // The signal carries the sender's name first, then the text, then the time.
        QCOMPARE(teacherLines.first().at(1).toString(), text);
        QCOMPARE(teacherLines.first().at(0).toString(), student->data().m_strUserName.get());
        // The time is in seconds. A value in milliseconds would be about a thousand times larger
        // and fall far outside the minute allowed here.
        QVERIFY(qAbs(teacherLines.first().at(2).toLongLong() - QDateTime::currentSecsSinceEpoch())
            < 60);

        // A late joiner gets the history, the seeded lines and this one.
        auto late = join("student2");
        QueuedSpy history(&late->data(), &DataManager::ShowChatMsg);
        QueuedSpy pictures(&late->data(), &DataManager::ShowChatImageMsg);
        emit late->data().Request4GetChatHistoryMsg();
        // At least two lines: what the service held from the start and the one just sent. The
        // newest comes last, which is why last() must be the student's text.
        QTRY_VERIFY(history.size() >= 2);
        QCOMPARE(history.last().at(1).toString(), text);
        // Nobody sent a picture in this test, so this one belongs to the seeded history. Pictures
        // come through a signal of their own, not among the text lines.
        QTRY_COMPARE(pictures.size(), 1);
        // The signal's argument is itself a QVariant, so the struct has to be unwrapped twice:
        // once from the spy's entry and once from the variant inside it.
        const auto image = pictures.first().first().value<QVariant>().value<chatImageStruct>();
        QVERIFY(!image.m_strSlideUrl.isEmpty());
        QVERIFY(ownLines.isEmpty()); // the sender's own echo is not shown twice
    }

    // Follows a picture through both halves of its way: the upload of a file, then the chat
    // message that makes the other clients show it.
    void anUploadedPictureReachesTheOthers()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        QueuedSpy pictures(&student->data(), &DataManager::ShowChatImageMsg);
        QueuedSpy ownPictures(&teacher->data(), &DataManager::ShowChatImageMsg);
        const QString path = nvclass::test::TestHome() + QStringLiteral("/blackboard.png");
        // The uploader is given a path, so a real image file has to exist on disk first.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path));
        emit teacher->profile().GetDownldManager()->ChatImageUpload(
            path, teacher->data().m_strRoomId, teacher->userId());
        // The service tells the uploader the picture is ready, the uploader
        // announces it to the room.
        QVERIFY(serviceGot(teacher->userId(), 386));
        QTRY_COMPARE(pictures.size(), 1);
        const auto shown = pictures.first().first().value<QVariant>().value<chatImageStruct>();
        // The picture is credited to the uploader by id and by name, although it reaches the
        // student by way of the service.
        QCOMPARE(shown.m_dwUid, teacher->userId());
        QCOMPARE(shown.m_strOperatorUserName, teacher->data().m_strUserName.get());
        QVERIFY(!shown.m_strSlideUrl.isEmpty() && !shown.m_strNormalUrl.isEmpty());
        QVERIFY(shown.m_strSlideSize.contains(QLatin1Char('x')));
        // The uploader gets no picture signal for its own upload.
        QVERIFY(ownPictures.isEmpty());
    }

    void pagesTurnedAddedAndDeleted()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        // A copy of the list as it was on joining. It stays at this length while pages come and
        // go, so it serves as the baseline for the count further down.
        const QList<CourseWareInfoPtr> pages = teacher->data().CourseWare();
        QVERIFY(pages.size() >= 3);
        const QString second = pages[1]->m_strPresentationId;
        QueuedSpy turns(&student->data(), &DataManager::RemoteTrunPage);
        emit teacher->data().LocalTrunPage(second);
        // The student follows the teacher's turn without asking for anything, and is told once.
        QTRY_COMPARE(student->data().m_strCurPresentationId.get(), second);
        QTRY_COMPARE(turns.size(), 1);
        QCOMPARE(teacher->data().m_strCurPresentationId.get(), second);

        // Without the whiteboard right a turn is not sent.
        const QString third = pages[2]->m_strPresentationId;
        emit student->data().LocalTrunPage(third);
        emit student->data().DeviceInfoRequestByRoomId(); // goes out after it, if it went
        // This request leaves the same client after the attempted turn. Once it has arrived, a
        // turn that was sent would be in the record too, so a count of zero means it was held
        // back.
        QVERIFY(serviceGot(student->userId(), 165));
        QCOMPARE(SentMessages(*m_service, student->userId(), 258).size(), 0);
        // The refused turn must not move the student's own view either.
        QCOMPARE(student->data().m_strCurPresentationId.get(), second);

        QueuedSpy added(&student->data(), &DataManager::AddNewPage);
        emit teacher->data().AddWhiteBoard();
        QTRY_COMPARE(added.size(), 1);
        // With three pages at the start, the wait ends at four.
        QTRY_COMPARE(student->data().CourseWare().size(), pages.size() + 1);
        // The new page's id is read from what the student received, and the teacher then deletes
        // by it. That works only if both clients know the page under the same id.
        const QString blank = added.first().first().value<CourseWareInfoPtr>()->m_strPresentationId;

        QueuedSpy deleted(&student->data(), &DataManager::DelCoursePage);
        QueuedSpy ownDeleted(&teacher->data(), &DataManager::DelCoursePage);
        emit teacher->data().LocalDelPage(blank);
        QTRY_COMPARE(deleted.size(), 1);
        QTRY_COMPARE(ownDeleted.size(), 1); // the own deletion comes back too
        // Both spies have fired by now, so the lookups can be made at once, without polling.
        QVERIFY(!student->data().GetCourseWareById(blank));
        QVERIFY(!teacher->data().GetCourseWareById(blank));
    }

    void mediaRequests()
    {
        auto teacher = join("teacher");
        QTRY_VERIFY(teacher->data().Medias().size() >= 2);
        MediaInfoPtr audio;
        for (const MediaInfoPtr& media : teacher->data().Medias()) {
            // If there are several audio items the last one is kept; any of them will do, as only
            // its type and id matter.
            if (media->mediaType == MediaInfo::TypeAudio)
                audio = media;
        }
        QVERIFY(audio);
        // A seek in an unknown medium must send nothing. The check is indirect: the first 452
        // message below has to carry 12, and would carry 5 had this one gone out.
        emit teacher->data().LocalMediaSeek(QStringLiteral("no such medium"), 5, true);
        emit teacher->data().LocalMediaSeek(audio->mediaId, 12, false);
        QVERIFY(serviceGot(teacher->userId(), 452));
        const QJsonObject seek = SentMessages(*m_service, teacher->userId(), 452).first();
        const QJsonObject data = seek.value("data").toObject();
        QCOMPARE(data.value("seek").toInt(), 12);
        // The `false` passed as the last argument becomes "pause" in the message.
        QCOMPARE(data.value("state").toString(), QStringLiteral("pause"));
        QVERIFY(
            qAbs(qint64(data.value("timestamp").toDouble()) - QDateTime::currentSecsSinceEpoch())
            < 60); // whole seconds here
        // Seeking while paused must not send a 451 message as well.
        QCOMPARE(SentMessages(*m_service, teacher->userId(), 451).size(), 0);

        QueuedSpy closed(&teacher->data(), &DataManager::DestroyAvPlayer);
        emit teacher->data().Request4CloseMedia(audio->mediaId);
        QVERIFY(serviceGot(teacher->userId(), 456));
        // The request names only the media id; the type in the message is looked up from the media
        // list.
        QCOMPARE(SentMessages(*m_service, teacher->userId(), 456)
                     .first()
                     .value("data")
                     .toObject()
                     .value("mediaType")
                     .toString(),
            QStringLiteral("audio"));
        QTRY_COMPARE(closed.size(), 1); // the close comes back to the sender too
    }

    // The shape ids on a board's undo (or redo) stack, bottom first.
    static QStringList stackIds(
        WhiteboardModel& board, const QString& whiteboardId, bool redo = false)
    {
        QStringList ids;
        const ShapeStack* stack = redo ? board.GetRedoStack(whiteboardId, false)
                                       : board.GetUndoStack(whiteboardId, false);
        // A board without a stack gives an empty list, the same as an empty stack, so the checks
        // also work for boards nobody has drawn on.
        if (stack) {
            for (const auto& shape : *stack)
                ids << shape->GetShapeId();
        }
        return ids;
    }

    // Builds a record with the same geometry, colour and text for every kind; only a pencil stroke
    // gets points as well. As it takes arguments and returns a value, Qt Test does not run it as a
    // test although it stands among the slots.
    static ShapeRecord shape(ShapeRecord::Kind kind, const QString& board, const QString& id)
    {
        ShapeRecord record;
        record.kind = kind;
        record.whiteboardId = board;
        record.shapeId = id;
        record.color = record.textColor = QStringLiteral("#EC2629");
        record.thickness = 3;
        record.start = QPoint(100, 120);
        record.end = QPoint(300, 220);
        if (kind == ShapeRecord::Kind::Pencil) {
            // Listed in drawing order, oldest first. The order in the sent message is the reverse,
            // which whiteboardMessagesAsSent() checks.
            record.points = { { 10, 10 }, { 20, 15 }, { 30, 25 } };
            record.hasPoints = true;
        }
        // The line break and the Chinese characters must both survive the trip to the other
        // client.
        record.text = QStringLiteral("第一行\n第二行");
        return record;
    }

    void whiteboardsFollowThePeersAndRebuildForLateJoiners()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        const QList<CourseWareInfoPtr> pages = student->data().CourseWare();
        QVERIFY(pages.size() >= 2);
        const QString shown = pages[0]->m_strWhiteboardId;
        const QString other = pages[1]->m_strWhiteboardId;
        student->board.SetCurrentWhiteboardId(shown);
        // The eraser, undo and redo calls below name no board, so what the teacher has on show
        // decides where they act.
        teacher->board.SetCurrentWhiteboardId(other); // the teacher draws on another page

        emit teacher->data().LocalNewShape(shape(ShapeRecord::Kind::Rectangle, other, "rect"));
        emit teacher->data().LocalNewShape(shape(ShapeRecord::Kind::Pencil, other, "stroke"));
        emit teacher->data().LocalNewShape(shape(ShapeRecord::Kind::Text, other, "words"));
        emit teacher->data().LocalNewShape(shape(ShapeRecord::Kind::Line, other, "line"));
        // Waits for all four shapes in the order they were drawn, which also makes the lookups by
        // id below valid.
        QTRY_COMPARE(
            stackIds(student->board, other), (QStringList { "rect", "stroke", "words", "line" }));
        QVERIFY(stackIds(student->board, shown).isEmpty()); // not the page on show
        QCOMPARE(student->board.FindShapeById(other, "rect")->GetType(), int(ShapeRectangle));
        QCOMPARE(student->board.FindShapeById(other, "rect")->GetEndPoint(), QPoint(300, 220));
        QCOMPARE(student->board.FindShapeById(other, "words")->GetText(),
            QStringLiteral("第一行\n第二行"));

        ShapeRecord moved = shape(ShapeRecord::Kind::Text, other, "words");
        // The record keeps the id "words", so it moves the existing shape and adds none.
        moved.start = moved.end = QPoint(400, 500);
        emit teacher->data().LocalShapeMove(moved);
        QTRY_COMPARE(
            student->board.FindShapeById(other, "words")->GetStartPoint(), QPoint(400, 500));

        emit teacher->data().LocalShapeEraser(QStringLiteral("rect"));
        // Erasing moves the shape from the undo stack to the redo stack: undo is now stroke,
        // words, line and redo is rect.
        QTRY_COMPARE(stackIds(student->board, other, true), QStringList { "rect" });

        // The teacher undoes on the board the teacher shows, which is not
        // the student's: it still lands on the right one.
        emit teacher->data().LocalRedoUndoAction(1);
        QTRY_COMPARE(stackIds(student->board, other), (QStringList { "stroke", "words" }));
        // Undo takes the top shape, "line", and puts it above the erased "rect".
        QCOMPARE(stackIds(student->board, other, true), (QStringList { "rect", "line" }));
        QVERIFY(stackIds(student->board, shown).isEmpty());

        // A late joiner rebuilds every board from the history.
        auto late = join("student2");
        emit late->data().Request4GetWhiteBdHistory();
        QTRY_COMPARE(stackIds(late->board, other), (QStringList { "stroke", "words" }));
        // The text stands at its new place, so the history carries the move as well as the
        // drawing.
        QCOMPARE(late->board.FindShapeById(other, "words")->GetStartPoint(), QPoint(400, 500));
        // Unlike the student, who saw it happen, the late joiner has no "rect" here: an erased
        // shape is not rebuilt, while an undone one is.
        QCOMPARE(stackIds(late->board, other, true), QStringList { "line" }); // undone, redoable
        QVERIFY(stackIds(late->board, shown).isEmpty());

        // A redo goes round too.
        emit teacher->data().LocalRedoUndoAction(2);
        // The redo brings back "line", the top of the redo stack, on the rebuilt board just as on
        // the one that followed from the start.
        QTRY_COMPARE(stackIds(late->board, other), (QStringList { "stroke", "words", "line" }));
        QTRY_COMPARE(stackIds(student->board, other), (QStringList { "stroke", "words", "line" }));
    }

    // Checks the exact content of whiteboard messages, including those for empty records, which
    // are still sent with empty data.
    void whiteboardMessagesAsSent()
    {
        auto teacher = join("teacher");
        const int uid = teacher->userId();
        // The undo and redo signals carry only an action number; the board id in their message
        // comes from here.
        teacher->board.SetCurrentWhiteboardId(QStringLiteral("board-1"));
        emit teacher->data().LocalRedoUndoAction(0); // no such action: nothing
        emit teacher->data().LocalNewShape(ShapeRecord()); // a kind no peer draws
        emit teacher->data().LocalNewShape(shape(ShapeRecord::Kind::Pencil, "board-1", "s1"));
        emit teacher->data().LocalShapeMove(ShapeRecord()); // the text was not found
        emit teacher->data().NotifyLaserPointPos(QPoint(12, 34));
        emit teacher->data().LocalRedoUndoAction(3);
        // Action 3 is emitted last and goes out as 325, so once it is there the earlier messages
        // have arrived too and can be counted.
        QVERIFY(serviceGot(uid, 325));
        // Neither of these was sent, so action 0 produced no message of the kinds that undo and
        // redo use.
        QCOMPARE(
            SentMessages(*m_service, uid, 323).size() + SentMessages(*m_service, uid, 324).size(),
            0);
        QCOMPARE(SentMessages(*m_service, uid, 325)
                     .first()
                     .value("data")
                     .toObject()
                     .value("whiteboardId")
                     .toString(),
            QStringLiteral("board-1"));

        const QList<QJsonObject> shapes = SentMessages(*m_service, uid, 321);
        // Two, not one: the record without a kind is sent as well, with nothing in its data.
        QCOMPARE(shapes.size(), 2);
        QVERIFY(shapes[0].value("data").toObject().isEmpty());
        const QJsonArray points = shapes[1].value("data").toObject().value("points").toArray();
        QCOMPARE(points.size(), 3);
        // The stroke ran from (10, 10) to (30, 25), so x = 30 in first place shows the reversal.
        QCOMPARE(points.first().toObject().value("x").toInt(), 30); // newest first
        QCOMPARE(shapes[1].value("data").toObject().value("operatorId").toString(),
            QString::number(uid));

        const QJsonArray moved = SentMessages(*m_service, uid, 327)
                                     .first()
                                     .value("data")
                                     .toObject()
                                     .value("shapes")
                                     .toArray();
        // An empty record still yields a list with one entry, and that entry is an empty object.
        QCOMPARE(moved.size(), 1);
        QVERIFY(moved.first().toObject().isEmpty());

        const QJsonObject laser
            = SentMessages(*m_service, uid, 261).first().value("data").toObject();
        QCOMPARE(laser.value("cursorX").toInt(), 12);
        QCOMPARE(laser.value("cursorY").toInt(), 34);
        // The caller gives only a position; the diameter and the page id are added by the data
        // layer.
        QCOMPARE(laser.value("diameter").toInt(), 5);
        QCOMPARE(
            laser.value("presentationId").toString(), teacher->data().m_strCurPresentationId.get());
    }

    void participantRequestsAsSent()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        const int uid = teacher->userId();
        const int target = student->userId();
        // The value 2 matches no right, yet the message still goes out: it has the user and the
        // enabled flag but no "privilege" entry, as checked below.
        emit teacher->data().LocalUsrPermChange(193, 10002, 2, target); // no such right
        emit teacher->data().LocalUsrPermChange(224, 10001, PermissionPushToTalk, target);
        emit teacher->data().OpenVideo();
        emit student->data().OpenVideo(); // no camera right: nothing
        QueuedSpy presses(&student->data(), &DataManager::ButtonWithCmdPress);
        // The camera message is the last of the teacher's three, so the other two are in the
        // record once it is.
        QVERIFY(serviceGot(uid, 194));

        const QJsonObject right
            = SentMessages(*m_service, uid, 193).first().value("data").toObject();
        QVERIFY(!right.contains("privilege"));
        QCOMPARE(right.value("enabled").toBool(), true);
        // User ids travel as strings, so the number is converted before comparing.
        QCOMPARE(right.value("userId").toString(), QString::number(target));
        const QJsonObject talk = SentMessages(*m_service, uid, 224).first();
        // Addressed to the room, not to the student it concerns.
        QCOMPARE(talk.value("dest").toString(), teacher->data().m_strRoomId.get());
        QCOMPARE(talk.value("data").toObject().value("type").toString(), QStringLiteral("keydown"));
        QTRY_COMPARE(presses.size(), 1); // the student's tool bar switches
        const QJsonObject camera
            = SentMessages(*m_service, uid, 194).first().value("data").toObject();
        QCOMPARE(camera.value("screenShare").toBool(), false);
        QCOMPARE(camera.value("value").toString(), QStringLiteral("open"));

        emit student->data().DeviceInfoRequestByRoomId(); // after its camera toggle, if any
        // The student's request follows its attempt to open the camera, so the zero count below is
        // conclusive once it has arrived.
        QVERIFY(serviceGot(target, 165));
        QCOMPARE(SentMessages(*m_service, target, 194).size(), 0);
    }

    // A window shared with the camera on is announced as a share: the room
    // keeps the camera on and learns of the share.
    void aShareWithTheCameraOnIsAnnouncedAsAShare()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        const int uid = teacher->userId();
        // Keeps only the two camera bits, so other bits in the status do not disturb the
        // comparison. A user not yet known gives 0, which matches neither state and keeps the
        // polling going.
        auto cameraOf = [&](ClientHarness& viewer) {
            const UserInfoPtr user = viewer.data().GetUserInfo(uid);
            return user ? user->m_dwActionStatus & (ActionCameraOn | ActionCameraOff) : 0;
        };
        emit teacher->data().OpenVideo();
        // The camera has to be on in the teacher's own state before the share starts, since that
        // is the case under test.
        QTRY_COMPARE(teacher->data().ActionStatus() & ActionCameraOn, int(ActionCameraOn));
        QTRY_COMPARE(cameraOf(*student), int(ActionCameraOn));

        emit teacher->data().OpenVideo(false);
        // The first 194 message came from switching the camera on. Waiting for two makes last()
        // the share and not that one.
        QVERIFY(serviceGot(uid, 194, 2));
        const QJsonObject share
            = SentMessages(*m_service, uid, 194).last().value("data").toObject();
        QCOMPARE(share.value("value").toString(), QStringLiteral("open"));
        QCOMPARE(share.value("screenShare").toBool(), true);
        // The user can be dereferenced here because cameraOf() has already found it on this
        // client.
        QTRY_VERIFY(student->data().GetUserInfo(uid)->m_bScreenShareStatus);
        // The share is announced with "open" and must not act as a second toggle that turns the
        // camera off.
        QCOMPARE(cameraOf(*student), int(ActionCameraOn));
        QCOMPARE(teacher->data().ActionStatus() & ActionCameraOn, int(ActionCameraOn));
    }

    void likesReachTheRoomOnce()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        // The student's client sends this by itself after joining. The starting count is read only
        // after it has gone out.
        QTRY_VERIFY(!SentMessages(*m_service, student->userId(), 98).isEmpty());
        QueuedSpy notices(&teacher->data(), &DataManager::ShowChatSystemMsg);
        QueuedSpy refresh(&student->data(), &DataManager::UpdateLikeCnt);
        const int before = student->data().m_dwLikeCount;
        emit student->data().UserMakeLike();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), student->data().m_strUserName.get());
        // The second like further down relies on this flag, so the test waits until the success
        // has come back.
        QTRY_VERIFY(student->data().m_bLiked);
        QTRY_COMPARE(student->data().m_dwLikeCount.load(), before + 1);
        QTRY_VERIFY(!refresh.isEmpty());
        // Both count the lesson's likes, not the teacher's of all lessons:
        // this is the lesson's first. The success goes to the liker alone,
        // so the teacher's own count stays as it was until it is asked for
        // again.
        QCOMPARE(student->data().m_dwLikeCount.load(), 1);
        QCOMPARE(teacher->data().m_dwLikeCount.load(), 0);
        emit student->data().UserMakeLike(); // liked already: not sent again
        QueuedSpy teacherNotices(&teacher->data(), &DataManager::ShowNotice);
        emit teacher->data().UserMakeLike(); // only students like
        QTRY_COMPARE(teacherNotices.size(), 1);
        // The teacher's like is turned down on the spot with this notice, and the zero count below
        // shows that it never reached the service.
        QCOMPARE(teacherNotices.first().first().toInt(), 16777216);
        QCOMPARE(SentMessages(*m_service, student->userId(), 99).size(), 1);
        QCOMPARE(SentMessages(*m_service, teacher->userId(), 99).size(), 0);
    }

    void marksWithinTheirLimits()
    {
        auto student = join("student1");
        // The current page arrives some time after joining, and the test waits for it before
        // making a mark.
        QTRY_VERIFY(!student->data().m_strCurPresentationId.get().isEmpty());
        QueuedSpy added(&student->data(), &DataManager::AddNewMarkItem);
        QueuedSpy notices(&student->data(), &DataManager::ShowNotice);
        QueuedSpy deleted(&student->data(), &DataManager::DeleteMarkItem);
        // The clock stands still: the second mark comes within three seconds
        // however long the service takes to answer the first.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The time is captured by value, so no seconds pass between the two marks. With the real
        // clock, an answer that took four seconds would let the second mark through.
        student->data().m_fnSecondsNow = [now] { return now; };
        emit student->data().UserMakeMark();
        QTRY_COMPARE(added.size(), 1);
        // The id arrives with the signal and is needed to edit and delete the mark later.
        const QString uuid = added.first().first().toString();
        QTRY_VERIFY(notices.size() >= 1);
        // A mark that succeeds raises a notice too, so the refusal below is the second one.
        QCOMPARE(notices.first().first().toInt(), 134217728);
        emit student->data().UserMakeMark(); // right after: too often
        QTRY_COMPARE(notices.size(), 2);
        QCOMPARE(notices.last().first().toInt(), 67108864);
        // The refused mark leaves nothing behind in the list.
        QCOMPARE(student->data().Marks().size(), 1);

        emit student->data().UserEditMark(uuid, QStringLiteral("重点"));
        // Making a mark and editing one both go out as 168, hence the count of two. Without the
        // wait, the second client could list the marks before the edit was stored.
        QVERIFY(serviceGot(student->userId(), 168, 2));
        QueuedSpy listed(&student->data(), &DataManager::RendMarkList);
        // A second client under the same login starts with no local marks, so what it lists,
        // edited text included, must come from the service.
        auto again = join("student1"); // the same user elsewhere keeps the marks
        emit again->data().UserMarkListRequest();
        QTRY_COMPARE(again->data().Marks().size(), 1);
        QCOMPARE(again->data().Marks().first()->m_strText, QStringLiteral("重点"));

        emit again->data().UserDelMark(uuid);
        QueuedSpy againDeleted(&again->data(), &DataManager::DeleteMarkItem);
        QTRY_COMPARE(againDeleted.size(), 1);
        QTRY_VERIFY(again->data().Marks().isEmpty());
        QCOMPARE(added.size(), 1); // the edit was no new mark
        // The list was requested by the second client, so the first gets no list signal; the same
        // goes for the deletion.
        QVERIFY(listed.isEmpty());
        QVERIFY(deleted.isEmpty());
    }
};

// The class is declared in a source file, so the generated .moc has to be included here; without
// it the meta-object code that Q_OBJECT declares would be undefined at link time.
NVCLASS_TEST_MAIN_CORE(TestLessonSync)
#include "tst_lessonsync.moc"
