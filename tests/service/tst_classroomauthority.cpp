// Who may say what in a room: the service stamps every relayed message with
// the sender's authenticated id and name, only the teaching side removes
// participants, changes rights, puts someone into push-to-talk and turns,
// adds or deletes pages, and the board and the chat need their rights.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QJsonArray>

using namespace nvclass::service;
using namespace nvclass::test;

// Plays three members of one room, a teacher (2101), a student (2102) and an auditor (2104),
// against a running service. init() gives every data row new connections and an unused room, and
// cleanup() drops the connections. A test sends a message, often with a false identity or from the
// wrong member, then compares what the sockets received with what the room kept: the rights in the
// user list, the chat history or the room state. A refusal sends no answer, so a barrier has to
// come between sending and counting. The rows use up the rooms, which ties init(), startService()
// and m_room together.
class TestClassroomAuthority : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void relayedMessagesCarryTheSendersOwnId_data();
    void relayedMessagesCarryTheSendersOwnId();
    void commandsOverOthersNeedTheTeachingRole_data();
    void commandsOverOthersNeedTheTeachingRole();
    void reportsOfTheSenderNameTheSender_data();
    void reportsOfTheSenderNameTheSender();
    void chatSpeaksWithTheSendersOwnIdentity_data();
    void chatSpeaksWithTheSendersOwnIdentity();
    void boardPageAndChatCommandsNeedTheirRights_data();
    void boardPageAndChatCommandsNeedTheirRights();

private:
    // The past lessons of school s1: rooms r10003 ... r10043.
    static constexpr int kRooms = 41;

    void startService();
    const RoomMember& member(const QString& userId) const;
    QJsonObject withOwnAddresses(QJsonObject data) const;
    int privilegeOf(const QString& userId);
    void setRight(const QString& userId, const QString& right, bool enabled);

    std::unique_ptr<ClassroomService> m_service;
    RoomMember m_teacher;
    RoomMember m_student;
    RoomMember m_auditor;
    // Index of the next unused room, from 0 up to kRooms; at kRooms the next init() starts a new
    // service.
    int m_room = 0;
};

void TestClassroomAuthority::initTestCase()
{
    startService();
}

void TestClassroomAuthority::startService()
{
    // The old service is destroyed before the next one is built. The assignment alone would keep
    // both alive for a moment.
    m_service.reset();
    m_service = std::make_unique<ClassroomService>();
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
    // The count restarts together with the service: the room numbers repeat, but the new service
    // has not seen them used.
    m_room = 0;
}

// A fresh room per test row, so that no removal or right carries over; a
// fresh service once the school's past lessons are used up.
void TestClassroomAuthority::init()
{
    if (m_room == kRooms)
        startService();
    // QtTest calls init() for every data row. The first row gets 10003 + 0, the 41st gets 10003 +
    // 40 = r10043, and the 42nd finds m_room at 41 and gets r10003 on a new service. The rows of
    // this class add up to 46, so the restart does happen.
    const QString roomId = QStringLiteral("r%1").arg(10003 + m_room++);
    m_teacher = enterRoom(*m_service, "2101", roomId);
    m_student = enterRoom(*m_service, "2102", roomId);
    m_auditor = enterRoom(*m_service, "2104", roomId);
    QVERIFY(m_auditor.socket->socket().isValid());
}

void TestClassroomAuthority::cleanup()
{
    // Runs after failed rows too, so a restart in the next init() finds no member still holding a
    // connection to the old service.
    m_teacher = {};
    m_student = {};
    m_auditor = {};
}

const RoomMember& TestClassroomAuthority::member(const QString& userId) const
{
    // An id that is neither the teacher's nor the student's gives the auditor without a check, so
    // rows may name just these three. The reference points into this object, whose members
    // cleanup() empties.
    if (userId == m_teacher.userId)
        return m_teacher;
    return userId == m_student.userId ? m_student : m_auditor;
}

int TestClassroomAuthority::privilegeOf(const QString& userId)
{
    // Asks for the user list over the teacher's connection and picks the user's entry. The result
    // is -1 for a user who is not listed, which keeps "not in the room" apart from "in the room
    // with no rights" (0). A missing answer gives an empty list and so -1 as well.
    m_teacher.send(161, true);
    const QJsonArray list
        = m_teacher.socket->take(161).value("data").toObject().value("userList").toArray();
    for (const QJsonValue& entry : list) {
        if (entry.toObject().value("userId").toString() == userId)
            return entry.toObject().value("privilege").toInt();
    }
    return -1;
}

// The teacher changes a right and waits until the room has applied it.
void TestClassroomAuthority::setRight(const QString& userId, const QString& right, bool enabled)
{
    // Used for granting and for revoking, and for the teacher's own rights too. The wait for the
    // echo matters: a command sent earlier by another connection could still be judged by the old
    // right.
    m_teacher.send(193, false,
        { { "privilege", right }, { "enabled", enabled }, { "userId", userId } });
    QVERIFY(!m_teacher.socket->take(193).isEmpty());
}

void TestClassroomAuthority::relayedMessagesCarryTheSendersOwnId_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("toSelf");
    QTest::addColumn<QJsonValue>("writtenSource"); // undefined: no "source" at all
    QTest::addColumn<QJsonObject>("data");
    const QJsonValue teacher(QStringLiteral("2101"));
    const QJsonValue student(QStringLiteral("2102"));
    // Each row puts a different wrong value into the envelope: another user's id, "0", a number,
    // or nothing. The data of this row names the true sender, so that the envelope alone is false.
    QTest::newRow("chat as the teacher")
        << "2102" << 385 << false << teacher
        << QJsonObject { { "content", "下课" }, { "type", "public" }, { "sourceId", "2102" } };
    QTest::newRow("shape as a student")
        << "2101" << 321 << false << student
        << QJsonObject { { "type", "line" }, { "shapeId", "s1" }, { "whiteboardId", "wb" } };
    QTest::newRow("page turn as the service")
        << "2101" << 258 << false << QJsonValue(QStringLiteral("0"))
        << QJsonObject { { "presentationId", "x" } };
    QTest::newRow("camera as a number")
        << "2102" << 194 << false << QJsonValue(2101)
        << QJsonObject { { "name", "camera" }, { "value", "open" } };
    QTest::newRow("laser without a source")
        << "2101" << 261 << false << QJsonValue(QJsonValue::Undefined)
        << QJsonObject { { "cursorX", 1 }, { "cursorY", 2 } };
    // The one row sent with toSelf set. Its type also decides who is expected to receive it in the
    // test below.
    QTest::newRow("presence as the teacher")
        << "2102" << 132 << true << teacher << QJsonObject { { "userStatus", 2 } };
}

void TestClassroomAuthority::relayedMessagesCarryTheSendersOwnId()
{
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(bool, toSelf);
    QFETCH(QJsonValue, writtenSource);
    QFETCH(QJsonObject, data);
    const RoomMember& from = member(sender);
    // message() builds a correct envelope first, so that "source" is the single field that differs
    // from an honest message.
    QJsonObject forged = from.message(type, toSelf, data);
    if (writtenSource.isUndefined())
        forged.remove("source");
    else
        forged.insert("source", writtenSource);
    // Sent on the socket directly, because send() takes a type, a flag and data and leaves no way
    // to give a false source.
    from.socket->send(forged);
    // Presence reaches the teaching side alone; everything else the room.
    const QList<const RoomMember*> receivers = type == 132
        ? QList<const RoomMember*> { &m_teacher }
        : QList<const RoomMember*> { &m_teacher, &m_student, &m_auditor };
    // The sender is among the receivers for the room-wide types: the service relays a message back
    // to the one who sent it.
    for (const RoomMember* receiver : receivers) {
        const QJsonObject received = receiver->socket->take(type);
        QVERIFY2(!received.isEmpty(), qPrintable(receiver->userId));
        // Compared as JSON values, so the type counts as well: a number 2102 would not equal the
        // string "2102".
        QCOMPARE(received.value("source"), QJsonValue(sender));
    }
}

// A logout, a camera or a microphone report speaks of its sender: a student
// cannot make the room drop another participant or change its devices.
void TestClassroomAuthority::reportsOfTheSenderNameTheSender_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonObject>("data");
    // All rows are sent by the student 2102, and each "field" is where the service has to write
    // 2102, whatever the row put there.
    QTest::newRow("logout of the auditor")
        << 130 << "userId" << QJsonObject { { "type", "normalLogout" }, { "userId", "2104" } };
    QTest::newRow("camera of the teacher")
        << 194 << "operatorId"
        << QJsonObject { { "name", "camera" }, { "value", "close" }, { "operatorId", "2101" } };
    QTest::newRow("microphone of the auditor")
        << 195 << "speakerUserId"
        << QJsonObject { { "alive", "true" }, { "speakerUserId", "2104" } };
    // Here the field is absent, so the service has to add it and not just correct it.
    QTest::newRow("camera without a name")
        << 194 << "operatorId" << QJsonObject { { "name", "camera" }, { "value", "open" } };
}

void TestClassroomAuthority::reportsOfTheSenderNameTheSender()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QJsonObject, data);
    m_student.send(type, false, data);
    // The teacher's copy stands for what the room is told, since it comes from the service and not
    // from the student's own data.
    const QJsonObject received = m_teacher.socket->take(type);
    QVERIFY(!received.isEmpty());
    QCOMPARE(received.value("data").toObject().value(field).toString(), QStringLiteral("2102"));
    if (type == 130) // the auditor is still in the room
        QVERIFY(privilegeOf(QStringLiteral("2104")) >= 0);
}

void TestClassroomAuthority::commandsOverOthersNeedTheTeachingRole_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("target"); // whose rights the command changes; empty: none
    QTest::addColumn<bool>("carriedOut");
    // The auditor is the target of the removal rows, also when it is the sender: naming oneself
    // does not make the command allowed.
    const QJsonObject removeAuditor { { "kickedUserId", "2104" } };
    // The accepted rows need a right that really changes. The student must start without the
    // whiteboard and the auditor with chat, or the value before would equal the value after and
    // the row would fail.
    const QJsonObject whiteboardForStudent { { "privilege", "whiteboard" }, { "enabled", true },
        { "userId", "2102" } };
    const QJsonObject chatOffForAuditor { { "privilege", "chat" }, { "enabled", false },
        { "userId", "2104" } };
    // Push-to-talk leaves the rights alone, so its rows have an empty target and are judged by the
    // relayed messages alone.
    const QJsonObject talkAuditor { { "controlledUserId", "2104" }, { "type", "keydown" } };
    QTest::newRow("teacher removes") << "2101" << 160 << removeAuditor << "2104" << true;
    QTest::newRow("student removes another") << "2102" << 160 << removeAuditor << "2104" << false;
    QTest::newRow("auditor removes itself") << "2104" << 160 << removeAuditor << "2104" << false;
    QTest::newRow("teacher grants") << "2101" << 193 << whiteboardForStudent << "2102" << true;
    QTest::newRow("student grants itself")
        << "2102" << 193 << whiteboardForStudent << "2102" << false;
    QTest::newRow("teacher revokes chat") << "2101" << 196 << chatOffForAuditor << "2104" << true;
    QTest::newRow("student revokes chat") << "2102" << 196 << chatOffForAuditor << "2104" << false;
    QTest::newRow("teacher starts talk") << "2101" << 224 << talkAuditor << "" << true;
    QTest::newRow("student starts talk") << "2102" << 224 << talkAuditor << "" << false;
}

// A refused command reaches nobody, the sender included, and changes no
// right; a teacher's command comes back to every client, as the clients
// apply rights only when the room echoes them.
void TestClassroomAuthority::commandsOverOthersNeedTheTeachingRole()
{
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QFETCH(QString, target);
    QFETCH(bool, carriedOut);
    const RoomMember& from = member(sender);
    // Has to be read before the command is sent. Without a target the 0 is a filler that is not
    // looked at again.
    const int before = target.isEmpty() ? 0 : privilegeOf(target);
    // Written as if the teacher had sent it: the envelope proves nothing.
    QJsonObject command = from.message(type, false, data);
    command.insert("source", m_teacher.userId);
    from.socket->send(command);
    // The sender's own barrier follows its command on the same connection, so the counts below are
    // taken once the command has been dealt with.
    QVERIFY(barrier(from, { &m_teacher, &m_student, &m_auditor }));
    // Counted with received() and not taken, so that a second copy would show. In the row where
    // the teacher removes the auditor, the auditor too has to hold exactly one copy.
    for (const RoomMember* receiver : { &m_teacher, &m_student, &m_auditor })
        QCOMPARE(receiver->socket->received(type).size(), carriedOut ? 1 : 0);
    // Compares "has changed" with "was carried out", so one line covers both cases: a refused
    // command needs equal values, an accepted one different values. A removed user counts as
    // changed whether the list drops the entry or shows it with other rights.
    if (!target.isEmpty())
        QCOMPARE(privilegeOf(target) != before, carriedOut);
}

namespace {

// "{base}" stands for the service's own address, which changes when the
// service is started again.
const QJsonObject kPicture { { "imageId", "i1" },
    { "slideUrl", "{base}/static/chat/chat-i1-slide.png" },
    { "normalUrl", "{base}/static/chat/chat-i1-normal.png" }, { "slideSize", "160x120" },
    { "timestamp", 1700000000000.0 } };

// Row data names pages and boards of the row's own room as "{room}-p1".
QJsonObject inRoom(QJsonObject data, const QString& roomId)
{
    // Works on a copy and replaces strings at the top level alone; arrays and nested objects stay
    // as they are. In room r10003 "{room}-p1-wb" becomes "r10003-p1-wb".
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (it->isString())
            *it = it->toString().replace(QLatin1String("{room}"), roomId);
    }
    return data;
}

} // namespace

QJsonObject TestClassroomAuthority::withOwnAddresses(QJsonObject data) const
{
    // Looks into "content" alone, where a picture keeps its addresses. A text message has a string
    // there, which toObject() turns into an empty object.
    QJsonObject content = data.value("content").toObject();
    for (auto it = content.begin(); it != content.end(); ++it) {
        if (it->isString())
            *it = it->toString().replace(QLatin1String("{base}"), m_service->urls().httpBase());
    }
    // Without this check the content of a text message would be replaced by an empty object, and
    // data without any content would gain one.
    if (!content.isEmpty())
        data.insert("content", content);
    return data;
}

// The chat shows a message under the name and id it carries, and a client
// drops what carries its own id as its echo: a student writing the teacher's
// name and id would speak as the teacher, live and in every joiner's history,
// and the teacher would never see it.
void TestClassroomAuthority::chatSpeaksWithTheSendersOwnIdentity_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    // The rows cover a false name and id, no sender at all, and an id of the wrong JSON type. The
    // result must be the same for each: the message goes out as the student's.
    QTest::newRow("text as the teacher")
        << 385
        << QJsonObject { { "content", "今天不用交作业" }, { "operatorUserName", "王老师" },
               { "sourceId", "2101" }, { "type", "public" } };
    QTest::newRow("text without a sender") << 385 << QJsonObject { { "content", "你好" } };
    QTest::newRow("text with a numeric sender")
        << 385 << QJsonObject { { "content", "你好" }, { "sourceId", 2101 } };
    QTest::newRow("picture as the teacher")
        << 386
        << QJsonObject { { "operatorUserName", "王老师" }, { "sourceId", "2101" },
               { "type", "public" }, { "content", kPicture } };
}

void TestClassroomAuthority::chatSpeaksWithTheSendersOwnIdentity()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QJsonObject forged = m_student.message(type, false, withOwnAddresses(data));
    QJsonObject forgedData = forged.value("data").toObject();
    // Added to every row, so the check of operatorId below has a false value to overcome even when
    // the row names no sender.
    forgedData.insert("operatorId", m_teacher.userId);
    forged.insert("data", forgedData);
    // Goes through the socket because the data was changed after message() had built the envelope.
    m_student.socket->send(forged);
    for (const RoomMember* receiver : { &m_teacher, &m_student, &m_auditor }) {
        const QJsonObject received = receiver->socket->take(type).value("data").toObject();
        QVERIFY2(!received.isEmpty(), qPrintable(receiver->userId));
        // The expected id is a JSON string, so a numeric sourceId that was passed on unchanged
        // would fail as well.
        QCOMPARE(received.value("sourceId"), QJsonValue(m_student.userId));
        QCOMPARE(received.value("operatorId"), QJsonValue(m_student.userId));
        QCOMPARE(received.value("operatorUserName").toString(), QStringLiteral("小明"));
    }
    // The live relay and the stored history are checked apart, since a message could be right in
    // one and wrong in the other. The auditor asks, so the answer does not come from the sender's
    // connection.
    m_auditor.send(417, false, { { "requesterId", m_auditor.userId } });
    // The last entry is the message just sent, because the room belongs to this row and nobody
    // else has chatted in it.
    const QJsonObject kept = m_auditor.socket->take(417)
                                 .value("data")
                                 .toObject()
                                 .value("chatHistory")
                                 .toArray()
                                 .last()
                                 .toObject();
    QCOMPARE(kept.value("messageType").toInt(), type);
    QCOMPARE(kept.value("sourceId"), QJsonValue(m_student.userId));
    QCOMPARE(kept.value("operatorUserName").toString(), QStringLiteral("小明"));
}

void TestClassroomAuthority::boardPageAndChatCommandsNeedTheirRights_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("granted"); // a right the teacher grants the sender first
    QTest::addColumn<QString>("revoked"); // ... or takes away first
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("carriedOut");
    // The room differs from row to row and is not known when the rows are built, so the ids carry
    // a placeholder that the test fills in.
    const QJsonObject board { { "whiteboardId", "{room}-p1-wb" } };
    const QJsonObject page { { "presentationId", "{room}-p2" } };
    // The line has its own shapeId, s2, because the test draws a rectangle named s1 before each
    // row.
    const QJsonObject line { { "type", "line" }, { "shapeId", "s2" },
        { "whiteboardId", "{room}-p1-wb" }, { "startX", 1 }, { "startY", 2 }, { "endX", 3 },
        { "endY", 4 } };
    // Erase and move both name s1, the rectangle drawn beforehand. If the service let a refused
    // one through, the room state would have something to show for it.
    const QJsonObject erase { { "whiteboardId", "{room}-p1-wb" },
        { "shapesId", QJsonArray { "s1" } } };
    const QJsonObject move { { "whiteboardId", "{room}-p1-wb" },
        { "shapes", QJsonArray { QJsonObject { { "shapeId", "s1" }, { "x", 9 }, { "y", 9 } } } } };
    const QJsonObject laser { { "cursorX", 1 }, { "cursorY", 2 }, { "diameter", 5 } };
    const QJsonObject chat { { "content", "你好" }, { "type", "public" } };
    const QJsonObject picture { { "content", kPicture } };
    // An empty name means that the step of granting or revoking is left out.
    const QString none;
    QTest::newRow("student resets the board") << "2102" << none << none << 325 << board << false;
    QTest::newRow("student deletes a page") << "2102" << none << none << 257 << page << false;
    QTest::newRow("student turns the page") << "2102" << none << none << 258 << page << false;
    QTest::newRow("student adds a board") << "2102" << none << none << 260 << QJsonObject {}
                                          << false;
    QTest::newRow("student draws") << "2102" << none << none << 321 << line << false;
    QTest::newRow("student undoes") << "2102" << none << none << 323 << board << false;
    QTest::newRow("student erases") << "2102" << none << none << 326 << erase << false;
    QTest::newRow("student moves a text") << "2102" << none << none << 327 << move << false;
    QTest::newRow("auditor points") << "2104" << none << none << 261 << laser << false;
    QTest::newRow("student switches the media")
        << "2102" << none << none << 455 << QJsonObject { { "mediaId", "" } } << false;
    // Same sender and same line as in "student draws" above, with the right as the single
    // difference, so the pair shows that the right decides.
    QTest::newRow("drawing student draws") << "2102" << "whiteboard" << none << 321 << line << true;
    QTest::newRow("drawing student resets") << "2102" << "whiteboard" << none << 325 << board
                                            << true;
    // The whiteboard right opens the board but not the pages: the same student who may draw and
    // reset is still refused when deleting or turning a page.
    QTest::newRow("drawing student deletes a page")
        << "2102" << "whiteboard" << none << 257 << page << false;
    QTest::newRow("drawing student turns the page")
        << "2102" << "whiteboard" << none << 258 << page << false;
    QTest::newRow("teacher deletes a page") << "2101" << none << none << 257 << page << true;
    QTest::newRow("teacher turns the page") << "2101" << none << none << 258 << page << true;
    QTest::newRow("teacher adds a board") << "2101" << none << none << 260 << QJsonObject {}
                                          << true;
    QTest::newRow("teacher resets the board") << "2101" << none << none << 325 << board << true;
    // The teaching role alone is not enough either. Turning a page takes both the role and the
    // whiteboard right, as this row and the drawing student's row show together.
    QTest::newRow("teacher without the whiteboard right turns the page")
        << "2101" << none << "whiteboard" << 258 << page << false;
    QTest::newRow("teacher without the whiteboard right draws")
        << "2101" << none << "whiteboard" << 321 << line << false;
    QTest::newRow("student chats") << "2102" << none << none << 385 << chat << true;
    // The teacher takes the chat right away first. The plain "student chats" row shows that the
    // student has it at the start.
    QTest::newRow("silenced student chats") << "2102" << none << "chat" << 385 << chat << false;
    QTest::newRow("silenced student sends a picture")
        << "2102" << none << "chat" << 386 << picture << false;
}

// A refused command reaches nobody and changes nothing the room keeps for
// late joiners: pages, boards and chat stay as they were.
void TestClassroomAuthority::boardPageAndChatCommandsNeedTheirRights()
{
    QFETCH(QString, sender);
    QFETCH(QString, granted);
    QFETCH(QString, revoked);
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QFETCH(bool, carriedOut);
    const QString roomId = m_teacher.roomId;
    // Must come before the rights are changed: in the rows that take the whiteboard from the
    // teacher, this rectangle would otherwise be refused itself.
    m_teacher.send(321, false,
        inRoom({ { "type", "rectangle" }, { "shapeId", "s1" }, { "whiteboardId", "{room}-p1-wb" },
                   { "startX", 1 }, { "startY", 1 }, { "width", 5 }, { "height", 5 } },
            roomId));
    if (!granted.isEmpty())
        setRight(sender, granted, true);
    if (!revoked.isEmpty())
        setRight(sender, revoked, false);
    const RoomMember& from = member(sender);
    // Lets the rectangle and the changed rights reach all three members, so that the snapshot
    // below already contains them.
    QVERIFY(barrier(m_teacher, { &m_teacher, &m_student, &m_auditor }));
    // Taken over the auditor's connection, and again the same way at the end, so both snapshots
    // are seen by the same member.
    const QJsonObject before = roomState(m_auditor);

    // The two placeholders are filled one after the other: {room} at the top level of the data,
    // {base} inside its content.
    from.send(type, false, withOwnAddresses(inRoom(data, roomId)));
    QVERIFY(barrier(from, { &m_teacher, &m_student, &m_auditor }));
    // The rectangle drawn above is a 321 as well, so one is taken off for that type. A refused
    // line leaves 1 - 1 = 0, an accepted one 2 - 1 = 1; for other types nothing is subtracted.
    for (const RoomMember* receiver : { &m_teacher, &m_student, &m_auditor })
        QCOMPARE(receiver->socket->received(type).size() - (type == 321), carriedOut ? 1 : 0);
    // Checked for refused commands alone. For accepted ones the relayed copy is the proof, and the
    // state is not compared.
    if (!carriedOut)
        QCOMPARE(roomState(m_auditor), before);
}

NVCLASS_TEST_MAIN_CORE(TestClassroomAuthority)
#include "tst_classroomauthority.moc"
