// Entering a classroom: the token of the room join opens the classroom
// WebSocket; a second entry of the same account, a removal and a lost
// connection are told to the right people; a participant shows under its
// account's name, whatever name its client gives.

#include "ClassroomService.h"
#include "ParticipantName.h"
#include "SeedData.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

using namespace nvclass::service;
using namespace nvclass::test;

// Checks how people enter, leave and return to a room, by opening real WebSocket connections to
// one service that serves the whole class. The token and name tests do the join or the connection
// by hand, to send values a normal client would not; the others use enterRoom(). What happened is
// read from the messages the other members receive and from the user list of request 161. The
// service keeps its rooms from test to test, so a test either takes another room or has to cope
// with what earlier entries left there.
class TestClassroomJoin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tokenIsChecked_data();
    void tokenIsChecked();
    void keepAliveIsSentPeriodically();
    void secondEntryTellsTheOlderConnection();
    void removalReachesTheRemovedUser();
    void lostConnectionIsAnnouncedAsLogout();
    void logoutLeavesTheRoster();
    void rightsSurviveAReconnection();
    void participantIsNamedFromItsAccount_data();
    void participantIsNamedFromItsAccount();
    void accountWithoutANameKeepsTheClientsName();

private:
    QStringList rosterIds(const RoomMember& member);

    std::unique_ptr<ClassroomService> m_service;
};

void TestClassroomJoin::initTestCase()
{
    ServiceSettings settings;
    // Short, so that the keep-alive test sees several within a fraction of a second. Members in
    // the other tests receive these messages too, and leave them untaken.
    settings.keepAliveIntervalMs = 100;
    m_service = std::make_unique<ClassroomService>(settings);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
}

QStringList TestClassroomJoin::rosterIds(const RoomMember& member)
{
    // Asks on the given member's connection and returns the ids in the order of the list. Without
    // an answer the result is empty.
    member.send(161, true);
    QStringList ids;
    const QJsonArray list
        = member.socket->take(161).value("data").toObject().value("userList").toArray();
    for (const QJsonValue& entry : list)
        ids.append(entry.toObject().value("userId").toString());
    return ids;
}

void TestClassroomJoin::tokenIsChecked_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("token"); // "valid": the token of 2102 in r10001
    QTest::addColumn<bool>("accepted");
    // The refused rows each change one thing against this one. A valid token is tried with another
    // user and with another room, since it counts for the pair it was issued for.
    QTest::newRow("own token") << "2102"
                               << "r10001"
                               << "valid" << true;
    QTest::newRow("missing token") << "2102"
                                   << "r10001" << QString() << false;
    QTest::newRow("wrong token") << "2102"
                                 << "r10001"
                                 << "0123456789abcdef" << false;
    QTest::newRow("token of another user") << "2103"
                                           << "r10001"
                                           << "valid" << false;
    QTest::newRow("token of another room") << "2102"
                                           << "r10002"
                                           << "valid" << false;
}

void TestClassroomJoin::tokenIsChecked()
{
    QFETCH(QString, userId);
    QFETCH(QString, roomId);
    QFETCH(QString, token);
    QFETCH(bool, accepted);
    // The marker becomes a real token, issued for 2102 in r10001 whatever the row names. That is
    // what gives the last two rows a token that is real but belongs elsewhere.
    if (token == "valid")
        token = joinToken(*m_service, "2102", "r10001", "pw10001");
    SocketProbe probe;
    // Has to succeed in the refused rows too: the service completes the handshake and then closes
    // the connection, so the refusal shows as a close code and not as a failed opening.
    QVERIFY(probe.open(classroomUrl(*m_service, userId, roomId, token)));
    if (accepted) {
        // An open socket does not yet prove acceptance, as the refused rows open as well. An
        // answered request does.
        probe.send(clientMessage(161, userId, roomId, true));
        QVERIFY(!probe.take(161).isEmpty());
        probe.socket().close();
        return;
    }
    // The close code has its final value once the connection is closed, so the wait comes first.
    QVERIFY(probe.waitForClose());
    QCOMPARE(probe.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
}

// The client answers each keep-alive; the service must speak within 40 s.
void TestClassroomJoin::keepAliveIsSentPeriodically()
{
    const RoomMember member = enterRoom(*m_service, "2103");
    // One message could be a greeting on entry; three in a row show that they repeat.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject keepAlive = member.socket->take(96);
        QCOMPARE(keepAlive.value("data").toObject().value("userId").toString(), member.userId);
        QVERIFY(keepAlive.value("data").toObject().value("timestamp").isDouble());
    }
    // The client's own keep-alive (dest "-1") is not answered: it would answer back.
    member.socket->send(QJsonObject { { "type", 96 }, { "source", member.userId }, { "dest", "-1" },
        { "data", QJsonObject { { "userId", member.userId }, { "timestamp", 1000 } } } });
    // The barrier shows that the member's connection still works after its own keep-alive.
    QVERIFY(barrier(member, { &member }));
}

void TestClassroomJoin::secondEntryTellsTheOlderConnection()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10002");
    const RoomMember first = enterRoom(*m_service, "2102", "r10002");
    // The same user and room while the first connection is still open, which makes this a second
    // entry and not a return.
    const RoomMember second = enterRoom(*m_service, "2102", "r10002");
    QVERIFY(!first.socket->take(163).isEmpty());
    // The notice is for the older connection; the newer one must not be told to give way.
    QVERIFY(second.socket->received(163).isEmpty());
    // The room now speaks to the newer connection only.
    QVERIFY(barrier(teacher, { &teacher, &second }));
    QVERIFY(first.socket->received(224).isEmpty());
    // The older connection's own logout does not remove the user.
    first.send(130, false, { { "type", "normalLogout" }, { "userId", "2102" } });
    QVERIFY(barrier(teacher, { &second }));
    // The roster goes by user, and the newer connection still stands for 2102.
    QVERIFY(rosterIds(teacher).contains("2102"));
}

void TestClassroomJoin::removalReachesTheRemovedUser()
{
    const RoomMember teacher = enterRoom(*m_service, "2201", "r20001");
    const RoomMember student = enterRoom(*m_service, "2202", "r20001");
    // Addressed to the removed user and not to the room. It still has to reach the teacher as
    // well, which is checked further down.
    teacher.socket->send(QJsonObject { { "type", 160 }, { "source", "2201" }, { "dest", "2202" },
        { "data",
            QJsonObject {
                { "kickedUserId", "2202" }, { "operatorId", "2201" }, { "roomId", "r20001" } } } });
    // The removed user has to receive the command itself, with the teacher as its source.
    const QJsonObject removal = student.socket->take(160);
    QCOMPARE(removal.value("source").toString(), QStringLiteral("2201"));
    QCOMPARE(
        removal.value("data").toObject().value("kickedUserId").toString(), QStringLiteral("2202"));
    // Every list drops the rights of the removed user.
    QVERIFY(!teacher.socket->take(160).isEmpty());
    teacher.send(161, true);
    const QJsonArray list
        = teacher.socket->take(161).value("data").toObject().value("userList").toArray();
    // Accepts both outcomes: the removed user is gone from the list, or is still listed with a
    // privilege of 0. Any other value fails.
    for (const QJsonValue& entry : list) {
        if (entry.toObject().value("userId") == "2202")
            QCOMPARE(entry.toObject().value("privilege").toInt(), 0);
    }
}

void TestClassroomJoin::lostConnectionIsAnnouncedAsLogout()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10003");
    RoomMember student = enterRoom(*m_service, "2103", "r10003");
    // abort() drops the connection without a closing handshake, and the student sends no logout.
    // The 130 that the teacher receives must therefore come from the service.
    student.socket->socket().abort();
    const QJsonObject logout = teacher.socket->take(130);
    QCOMPARE(logout.value("data").toObject().value("userId").toString(), QStringLiteral("2103"));
    // This type sets a lost connection apart from the "normalLogout" that clients write
    // themselves.
    QCOMPARE(
        logout.value("data").toObject().value("type").toString(), QStringLiteral("abnormalLogout"));
    QVERIFY(!rosterIds(teacher).contains("2103"));
}

void TestClassroomJoin::logoutLeavesTheRoster()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10004");
    const RoomMember student = enterRoom(*m_service, "2104", "r10004");
    // Checked before the logout as well, so that the absence at the end is a change and not the
    // state from the start.
    QVERIFY(rosterIds(teacher).contains("2104"));
    student.send(130, false, { { "type", "normalLogout" }, { "userId", "2104" } });
    // Waiting for the announcement keeps the roster request below from overtaking the logout,
    // which travels on another connection.
    QCOMPARE(teacher.socket->take(130).value("data").toObject().value("userId").toString(),
        QStringLiteral("2104"));
    QVERIFY(!rosterIds(teacher).contains("2104"));
}

// The client joins again and announces itself after a lost connection; its
// own login brings back the rights it had.
void TestClassroomJoin::rightsSurviveAReconnection()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10005");
    RoomMember student = enterRoom(*m_service, "2102", "r10005");
    // Takes the first login off the teacher's queue, so that the next take(129) gives the login
    // after the reconnection.
    QCOMPARE(teacher.socket->take(129).value("source").toString(), QStringLiteral("2102"));
    teacher.send(
        193, false, { { "privilege", "whiteboard" }, { "enabled", true }, { "userId", "2102" } });
    // The echo shows that the right is in force before the connection is cut; otherwise there
    // might be nothing to bring back.
    QVERIFY(!student.socket->take(193).isEmpty());
    student.socket->socket().abort();
    // The room must have noticed the loss before the student enters again, or the new connection
    // would count as a second entry beside the old one.
    QVERIFY(!teacher.socket->take(130).isEmpty());

    const RoomMember again = enterRoom(*m_service, "2102", "r10005");
    const QJsonObject login = teacher.socket->take(129).value("data").toObject();
    QCOMPARE(login.value("userId").toString(), QStringLiteral("2102"));
    // Looks at a single bit and lets the others be anything: 129 & 128 gives 128 and passes, while
    // 127 & 128 gives 0 and fails.
    QCOMPARE(login.value("privilege").toInt() & 128, 128);
}

// The room join answers the name the client then connects with, and the room
// shows and stamps that name: a student giving the teacher's name would
// otherwise speak as the teacher.
void TestClassroomJoin::participantIsNamedFromItsAccount_data()
{
    QTest::addColumn<QString>("claimed");
    // Whatever a row claims, the expected name is the account's. The rows differ in whether a
    // warning is due: the first two claim a wrong name, the last two give none or the right one.
    QTest::newRow("the teacher's name") << QStringLiteral("王老师");
    QTest::newRow("a made-up name") << QStringLiteral("student2 <script>");
    QTest::newRow("no name") << QString();
    QTest::newRow("its own name") << QStringLiteral("小红");
}

void TestClassroomJoin::participantIsNamedFromItsAccount()
{
    QFETCH(QString, claimed);
    const QString account = QStringLiteral("小红");
    const RoomMember teacher = enterRoom(*m_service, "2201", "r20001");

    // The join is written out because the claimed name has to go in. It is fully encoded below, as
    // the names contain characters such as spaces, angle brackets and Chinese letters.
    const QUrlQuery join { { "userId", "2203" }, { "fullName", claimed }, { "password", "pw20001" },
        { "roomId", "r20001" }, { "avatarURL", "" }, { "checksum", "checksum" } };
    HttpProbe http;
    const QJsonObject answer
        = http.get(m_service->urls().http("/api/room/join?" + join.toString(QUrl::FullyEncoded)))
              .data()
              .toObject();
    // The join itself already has to answer with the account's name and not with the claimed one.
    QCOMPARE(answer.value("fullName").toString(), account);

    QUrl url(m_service->urls().classroomSocket());
    // Connects with the claimed name again and not with the one the join answered, so the
    // WebSocket side has to correct it by itself. The token is the real one, so the connection is
    // not refused for that.
    url.setQuery(QUrlQuery { { "username", claimed }, { "userid", "2203" }, { "roomid", "r20001" },
        { "token", answer.value("token").toString() } });
    // Registered before the connection is opened, because the warning is written while connecting.
    // QtTest fails a test whose expected message does not come, so the condition has to leave out
    // the rows with an empty or correct name.
    if (!claimed.isEmpty() && claimed != account) {
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                "user 2203 connecting to room r20001 gave the name \"\\Q" + claimed + "\\E\""));
    }
    RoomMember student { "2203", "r20001", std::make_unique<SocketProbe>() };
    QVERIFY(student.socket->open(url));
    student.send(129, false);
    QJsonObject login = teacher.socket->take(129).value("data").toObject();
    // Skips logins of other members that are still queued for the teacher. An empty object means
    // that none came in time; it ends the loop, and the comparison below then fails.
    while (!login.isEmpty() && login.value("userId") != "2203")
        login = teacher.socket->take(129).value("data").toObject();
    QCOMPARE(login.value("userName").toString(), account);

    // The message carries no name at all, so the name the teacher sees can only have been put
    // there by the service.
    student.send(385, false, { { "content", "老师好" }, { "type", "public" } });
    QCOMPARE(
        teacher.socket->take(385).value("data").toObject().value("operatorUserName").toString(),
        account);
    teacher.send(161, true);
    const QJsonArray roster
        = teacher.socket->take(161).value("data").toObject().value("userList").toArray();
    const auto entry = std::find_if(roster.begin(), roster.end(),
        [](const QJsonValue& user) { return user.toObject().value("userId") == "2203"; });
    // Must stand before the entry is read, since the end of the array has no value.
    QVERIFY(entry != roster.end());
    QCOMPARE(entry->toObject().value("userName").toString(), account);

    // The next row comes back as a reconnection.
    student.send(130, false, { { "type", "normalLogout" }, { "userId", "2203" } });
    QVERIFY(barrier(teacher, { &teacher }));
}

void TestClassroomJoin::accountWithoutANameKeepsTheClientsName()
{
    // Calls the resolver directly and needs no service. Just the id is set, so the account has no
    // name to put in place of the claimed one.
    SchoolMember unnamed;
    unnamed.userId = QStringLiteral("2999");
    // The claimed name is expected back unchanged, and not the text given as the third argument.
    QCOMPARE(ParticipantName::resolve(unnamed, QStringLiteral("访客"), QStringLiteral("user 2999")),
        QStringLiteral("访客"));
}

NVCLASS_TEST_MAIN_CORE(TestClassroomJoin)
#include "tst_classroomjoin.moc"
