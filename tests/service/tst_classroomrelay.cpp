// The classroom WebSocket: messages to the room reach every member, the sender
// included; requests "to self" are answered to the sender alone; the room keeps
// the state a late joiner asks for.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QJsonArray>

using namespace nvclass::service;
using namespace nvclass::test;

// Exercises one running ClassroomService through three clients, a teacher (2101), a student (2102)
// and an auditor (2104). The service is started once and shared by all tests, while init() moves
// the three into a new room before each test or data row, so what one test leaves in its room is
// not met by the next. A test sends a numbered message on one member's socket and takes messages
// by number from the sockets that should get them. Where a member should get nothing, a barrier
// comes first, because an empty list of received messages proves nothing while some may still be
// under way.
class TestClassroomRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roomMessagesReachEveryoneAndTheSender_data();
    void roomMessagesReachEveryoneAndTheSender();
    void severalMessagesInOneFrame();
    void requestsAreAnsweredToTheSenderOnly_data();
    void requestsAreAnsweredToTheSenderOnly();
    void loginIsEnrichedWithTheParticipantRecord();
    void rightsAndDevicesChangeTheRoster();
    void presenceReachesTheTeachingSide();
    void pagesFollowTheRoom();
    void marksAreKeptPerUser();
    void likeIsConfirmedAndAnnounced();
    void deviceReportsAreHandedOut();

private:
    std::unique_ptr<ClassroomService> m_service;
    RoomMember m_teacher;
    RoomMember m_student;
    RoomMember m_auditor;
    // Counts the rooms handed out so far. cleanup() leaves it alone, since resetting it would send
    // the next test into a room already used.
    int m_room = 0;
};

void TestClassroomRelay::initTestCase()
{
    ServiceSettings settings;
    settings.conversionStepMs = 10;
    m_service = std::make_unique<ClassroomService>(settings);
    QString error;
    // A failure here ends the run before any test function, with the text that start() put into
    // error as the message.
    QVERIFY2(m_service->start(&error), qPrintable(error));
}

// Each test gets a fresh room of its own (the seeded school has many).
void TestClassroomRelay::init()
{
    // The old value of m_room is used, so the first room is r10003. init() runs per data row, not
    // per function: 8 relay rows, 1 frame test, 7 request rows and 7 further tests take 23 rooms,
    // up to r10025. Each added test or row uses one more.
    const QString roomId = QStringLiteral("r%1").arg(10003 + m_room++);
    m_teacher = enterRoom(*m_service, "2101", roomId);
    m_student = enterRoom(*m_service, "2102", roomId);
    // The auditor has to enter last: loginIsEnrichedWithTheParticipantRecord() expects the teacher
    // and the student to be in the room already and to see this login.
    m_auditor = enterRoom(*m_service, "2104", roomId);
    QVERIFY(m_auditor.socket->socket().isValid());
}

void TestClassroomRelay::cleanup()
{
    m_teacher = {};
    m_student = {};
    m_auditor = {};
}

void TestClassroomRelay::roomMessagesReachEveryoneAndTheSender_data()
{
    // The column names and types must match the QFETCH calls in the test function; Qt Test pairs
    // them by name at run time, not when compiling.
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::newRow("right") << 193
                           << QJsonObject { { "privilege", "whiteboard" }, { "enabled", true },
                                  { "userId", "2102" } };
    QTest::newRow("camera") << 194 << QJsonObject { { "name", "camera" }, { "value", "open" } };
    // "alive" is the string "true", not a JSON boolean. The comparison in the test tells the two
    // apart, so the relay has to hand the value on with its type unchanged.
    QTest::newRow("microphone") << 195
                                << QJsonObject { { "alive", "true" }, { "speakerUserId", "2101" } };
    QTest::newRow("push-to-talk") << 224
                                  << QJsonObject { { "controlledUserId", "2102" },
                                         { "type", "keydown" } };
    QTest::newRow("page turn") << 258 << QJsonObject { { "presentationId", "x" } };
    QTest::newRow("laser") << 261
                           << QJsonObject { { "cursorX", 10 }, { "cursorY", 20 },
                                  { "diameter", 5 } };
    QTest::newRow("shape") << 321
                           << QJsonObject { { "type", "line" }, { "shapeId", "s1" },
                                  { "whiteboardId", "wb" }, { "startX", 1 }, { "startY", 2 },
                                  { "endX", 3 }, { "endY", 4 } };
    QTest::newRow("chat") << 385
                          << QJsonObject { { "content", "你好" }, { "operatorUserName", "王老师" },
                                 { "type", "public" }, { "sourceId", "2101" } };
}

void TestClassroomRelay::roomMessagesReachEveryoneAndTheSender()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    // The message is built first and then sent, so that its source and dest are at hand to compare
    // with what each member receives.
    const QJsonObject sent = m_teacher.message(type, false, data);
    m_teacher.socket->send(sent);
    for (const RoomMember* member : { &m_teacher, &m_student, &m_auditor }) {
        const QJsonObject received = member->socket->take(type);
        QCOMPARE(received.value("source"), sent.value("source"));
        QCOMPARE(received.value("dest"), sent.value("dest"));
        // Only the keys that were sent are compared, so the service may add fields of its own to
        // the data without failing the test.
        for (const QString& key : data.keys())
            QCOMPARE(received.value("data").toObject().value(key), data.value(key));
    }
}

// The client joins messages with "\r\n" and may end a frame with it.
void TestClassroomRelay::severalMessagesInOneFrame()
{
    // Compact output matters: the default indented JSON has line breaks within a message, while
    // here line breaks should only stand between messages. The frame also ends with "\r\n", so
    // splitting it leaves an empty last piece that must not upset the two requests before it.
    const QString frame
        = QString::fromUtf8(
              QJsonDocument(m_student.message(161, true)).toJson(QJsonDocument::Compact))
        + "\r\n"
        + QString::fromUtf8(
            QJsonDocument(m_student.message(288, true)).toJson(QJsonDocument::Compact))
        + "\r\n";
    m_student.socket->sendText(frame);
    QVERIFY(!m_student.socket->take(161).isEmpty());
    QVERIFY(!m_student.socket->take(288).isEmpty());
}

void TestClassroomRelay::requestsAreAnsweredToTheSenderOnly_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("toSelf");
    QTest::addColumn<QString>("key"); // a key of the answer's data
    QTest::newRow("user list") << 161 << true << "userList";
    QTest::newRow("courseware list") << 288 << true << "presentations";
    QTest::newRow("media list") << 484 << true << "medias";
    QTest::newRow("like count") << 98 << true << "likedCount";
    QTest::newRow("mark list") << 167 << true << "markList";
    QTest::newRow("board history") << 352 << true << "whiteboards";
    // The one row with toSelf false: the request is addressed to the room, yet the answer must
    // still go to the sender alone.
    QTest::newRow("chat history, sent to the room") << 417 << false << "chatHistory";
}

void TestClassroomRelay::requestsAreAnsweredToTheSenderOnly()
{
    QFETCH(int, type);
    QFETCH(bool, toSelf);
    QFETCH(QString, key);
    // One payload serves all seven rows. It carries the user ids under several names, and a
    // request type may leave unused the ones it has no need of.
    m_student.send(type, toSelf,
        { { "likedUserId", "3101" }, { "userId", "2102" }, { "requesterId", "2102" } });
    const QJsonObject answer = m_student.socket->take(type);
    QCOMPARE(answer.value("dest").toString(), m_student.userId);
    QVERIFY2(answer.value("data").toObject().contains(key), qPrintable(key));
    // Without the barrier the two checks below could pass merely because a stray copy had not yet
    // arrived at the teacher or the auditor.
    QVERIFY(barrier(m_student, { &m_teacher, &m_auditor }));
    QVERIFY(m_teacher.socket->received(type).isEmpty());
    QVERIFY(m_auditor.socket->received(type).isEmpty());
}

void TestClassroomRelay::loginIsEnrichedWithTheParticipantRecord()
{
    const QList<const RoomMember*> members { &m_teacher, &m_student };
    QJsonObject record;
    for (const RoomMember* member : members) {
        // Both saw the auditor's login, with the auditor's record.
        record = member->socket->take(129).value("data").toObject();
        // Logins of other users may be queued ahead of the auditor's, so they are taken and passed
        // over. The empty object also ends the loop; otherwise a login that never comes would keep
        // it running for ever. In that case the role check below fails on an empty string.
        while (!record.isEmpty() && record.value("userId") != "2104")
            record = member->socket->take(129).value("data").toObject();
        QCOMPARE(record.value("role").toString(), QStringLiteral("AUDITOR"));
    }
    // From here on the record is the one the student received, as the student is last in the list.
    QCOMPARE(record.value("userName").toString(), QStringLiteral("李督导"));
    QVERIFY(record.value("privilege").toInt() > 0);
    // isDouble() is true for any JSON number, zero included, and false for a missing key. It
    // checks that the field is there without fixing its value.
    QVERIFY(record.value("alterablePrivilege").isDouble());
    QVERIFY(record.value("userStatus").isDouble());
    QCOMPARE(record.value("avatarUrl").toString(), m_service->urls().userAvatar("2104"));
    QCOMPARE(record.value("roomId").toString(), m_student.roomId);
}

void TestClassroomRelay::rightsAndDevicesChangeTheRoster()
{
    m_teacher.send(
        193, false, { { "privilege", "microphone" }, { "enabled", true }, { "userId", "2102" } });
    m_teacher.send(
        193, false, { { "privilege", "chat" }, { "enabled", false }, { "userId", "2102" } });
    m_student.send(194, false, { { "name", "camera" }, { "value", "open" } });
    m_student.send(195, false, { { "alive", "true" }, { "speakerUserId", "2102" } });
    // The roster is asked for on the auditor's socket, and requests on different sockets have no
    // order between them. The barrier lets the student's messages take effect first.
    QVERIFY(barrier(m_student, { &m_auditor }));
    m_auditor.send(161, true);
    const QJsonArray list
        = m_auditor.socket->take(161).value("data").toObject().value("userList").toArray();
    // Stays empty if the roster lacks 2102. toInt() then gives 0 and the comparison with 1 below
    // fails, so no separate check for the entry is needed.
    QJsonObject student;
    for (const QJsonValue& entry : list) {
        if (entry.toObject().value("userId") == "2102")
            student = entry.toObject();
    }
    QCOMPARE(student.value("privilege").toInt(), 1); // microphone granted, chat revoked
    // The device messages carried the strings "open" and "true"; the roster must hold real
    // booleans, as a string would not compare equal here.
    QCOMPARE(student.value("camera"), QJsonValue(true));
    QCOMPARE(student.value("microphone"), QJsonValue(true));
    QCOMPARE(list.size(), 3);
}

// Sent "to self"; the teaching side shows it.
void TestClassroomRelay::presenceReachesTheTeachingSide()
{
    m_student.send(132, true, { { "userStatus", 2 } });
    const QJsonObject status = m_teacher.socket->take(132);
    // The student sent only userStatus, so operatorId has to be filled in by the service from the
    // sender.
    QCOMPARE(
        status.value("data").toObject().value("operatorId").toString(), QStringLiteral("2102"));
    QCOMPARE(status.value("data").toObject().value("userStatus").toInt(), 2);
    QVERIFY(barrier(m_student, { &m_auditor }));
    QVERIFY(m_auditor.socket->received(132).isEmpty());
}

void TestClassroomRelay::pagesFollowTheRoom()
{
    m_teacher.send(288, true);
    const QJsonArray before
        = m_teacher.socket->take(288).value("data").toObject().value("presentations").toArray();
    // Needs a room that starts with at least two pages. The second is the one to turn to, because
    // the first is removed further down.
    const QString second = before.at(1).toObject().value("presentationId").toString();
    m_teacher.send(260, false);
    // Waiting for the student's copy also shows that the new page is announced to the room, not
    // just to the teacher.
    QVERIFY(!m_student.socket->take(260).isEmpty());
    m_teacher.send(258, false, { { "presentationId", second } });
    // Removes the first page while the second is being shown. The shown page must stay the same
    // although its place in the list moves.
    m_teacher.send(257, false,
        { { "presentationId", before.at(0).toObject().value("presentationId").toString() } });
    QVERIFY(barrier(m_teacher, { &m_auditor }));

    m_auditor.send(288, true);
    const QJsonObject after = m_auditor.socket->take(288).value("data").toObject();
    QCOMPARE(after.value("presentationShare").toString(), second);
    const QJsonArray pages = after.value("presentations").toArray();
    // One page added by 260 and one removed by 257 cancel out: a room that began with 3 pages has
    // 4 in between and 3 again here. The added page has to be the last one, with a blank slide and
    // a whiteboard id of its own.
    QCOMPARE(pages.size(), before.size());
    QVERIFY(pages.last().toObject().value("slide").toString().endsWith("/blank.jpg"));
    QVERIFY(!pages.last().toObject().value("whiteboardId").toString().isEmpty());
}

void TestClassroomRelay::marksAreKeptPerUser()
{
    // The time is written as a double because JSON numbers are doubles in Qt and the value is too
    // large for a 32-bit int. Doubles hold whole numbers of this size exactly.
    const QJsonObject mark { { "markMessage", "标记 00:05" }, { "markTimestamp", 1700000005000.0 },
        { "presentationUrl", "http://x/p.png" }, { "uuid", "m-1" } };
    m_student.send(168, true, mark);
    QCOMPARE(
        m_student.socket->take(168).value("data").toObject().value("result"), QJsonValue(true));
    // A refused mark is still answered, with result false. The list below must then hold one mark,
    // which shows that m-2 was not stored.
    m_student.send(168, true, { { "uuid", "m-2" } }); // no text, no time
    QCOMPARE(
        m_student.socket->take(168).value("data").toObject().value("result"), QJsonValue(false));

    m_student.send(167, true, { { "userId", "2102" } });
    const QJsonArray marks
        = m_student.socket->take(167).value("data").toObject().value("markList").toArray();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.at(0).toObject().value("markMessage").toString(),
        mark.value("markMessage").toString());
    m_auditor.send(167, true, { { "userId", "2104" } });
    QVERIFY(
        m_auditor.socket->take(167).value("data").toObject().value("markList").toArray().isEmpty());

    m_student.send(169, true, { { "uuid", "m-1" }, { "userId", "2102" } });
    QCOMPARE(
        m_student.socket->take(169).value("data").toObject().value("result"), QJsonValue(true));
    // Deleting the same mark again must report false, so a true result means that a mark was
    // really removed.
    m_student.send(169, true, { { "uuid", "m-1" }, { "userId", "2102" } });
    QCOMPARE(
        m_student.socket->take(169).value("data").toObject().value("result"), QJsonValue(false));
}

void TestClassroomRelay::likeIsConfirmedAndAnnounced()
{
    m_student.send(99, true, { { "likedUserId", "3101" }, { "message", "老师辛苦了，给个赞" } });
    // The confirmation comes back as type 65, not as the 99 that was sent; the notice to the whole
    // room is type 387.
    QCOMPARE(m_student.socket->take(65).value("data").toObject().value("likedUserId").toString(),
        QStringLiteral("3101"));
    for (const RoomMember* member : { &m_teacher, &m_student, &m_auditor }) {
        const QJsonObject notice = member->socket->take(387).value("data").toObject();
        QCOMPARE(notice.value("content").toString(), QStringLiteral("老师辛苦了，给个赞"));
        QCOMPARE(notice.value("operatorUserName").toString(), QStringLiteral("小明"));
        QVERIFY(notice.value("timestamp").toDouble() > 0);
    }
    m_student.send(98, true, { { "likedUserId", "3101" } });
    const QJsonObject count = m_student.socket->take(98).value("data").toObject();
    // The count can be exactly 1 because no other test here sends a like. "liked" depends on who
    // asks: true for the student, false for the auditor below.
    QCOMPARE(count.value("likedCount").toInt(), 1);
    QCOMPARE(count.value("liked"), QJsonValue(true));
    m_auditor.send(98, true, { { "likedUserId", "3101" } });
    QCOMPARE(m_auditor.socket->take(98).value("data").toObject().value("liked"), QJsonValue(false));
}

// The device report arrives over HTTP; the teacher asks for the room's.
void TestClassroomRelay::deviceReportsAreHandedOut()
{
    HttpProbe http;
    const QJsonObject report { { "userId", "2102" }, { "roomId", m_student.roomId },
        { "device",
            QJsonObject { { "type", "pc" }, { "system", "mac" }, { "version", "MAC本" },
                { "systemVersion", "10.12+" } } },
        { "hardware", QJsonObject { { "soundCount", 2 }, { "micCount", 1 } } },
        { "network",
            QJsonObject { { "userIp", "unknow" }, { "serverIp", "127.0.0.1" },
                { "supplier", "环回" }, { "location", "本机" } } },
        { "software", QJsonObject { { "version", "v2.0.3.7" }, { "buildDate", "20261201" } } } };
    QCOMPARE(http.postJson(m_service->urls().http("/api/statistics/login"), report).status, 200);
    m_student.send(166, true, { { "agoraRx", 1 }, { "agoraTx", 5 } });

    QJsonObject entry;
    // The report comes over HTTP and the agora figures over the socket, so either may be handled
    // first. Each try sends a new 165 and takes its answer, until one entry shows both parts. The
    // lambda writes to entry by reference, which leaves the last answer for the checks below.
    QTRY_VERIFY([&] {
        m_teacher.send(165, true);
        // Here data is itself an array, unlike the other answers, where the list sits under a key.
        const QJsonArray entries = m_teacher.socket->take(165).value("data").toArray();
        entry = entries.isEmpty() ? QJsonObject() : entries.at(0).toObject();
        return entry.value("agoraTx").toInt() == 5
            && !entry.value("deviceSystem").toString().isEmpty();
    }());
    QCOMPARE(entry.value("userId"), QJsonValue("2102"));
    QCOMPARE(entry.value("deviceSystem").toString(), QStringLiteral("mac"));
    // The nested report comes back flattened: software.buildDate as softwareBuild,
    // hardware.soundCount as hardwareSoundCount.
    QCOMPARE(entry.value("softwareBuild").toString(), QStringLiteral("20261201"));
    QCOMPARE(entry.value("hardwareSoundCount").toInt(), 2);
    QCOMPARE(entry.value("networkSupplier").toString(), QStringLiteral("环回"));

    m_teacher.send(164, true, { { "targetUserId", "2102" } });
    // The user id is a JSON number in this answer but a string in the 165 entry above, and
    // QJsonValue does not treat the two as equal.
    QCOMPARE(
        m_teacher.socket->take(164).value("data").toObject().value("userId"), QJsonValue(2102));
}

NVCLASS_TEST_MAIN_CORE(TestClassroomRelay)
#include "tst_classroomrelay.moc"
