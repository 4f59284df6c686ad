/*
 * Takes clients through entry, a lost channel, logout and teardown, and compares what they show
 * with what the service received. Each test starts with default timings and a fresh service and
 * builds its clients as locals, which are gone before cleanup() drops the service. The usual
 * course is skipNetworkTest(), enter(), waitUntilReady(); faults and delays are set before the
 * step they are meant to hit. The data layer works on a thread of its own, so results are polled
 * from queued spies and from the service's request log, which some tests clear to count from a
 * known point.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClientHarness.h"
#include "ServiceLog.h"
#include "core/ClassroomTypes.h"
#include "core/Timings.h"
#include "data/ClassroomMessage.h"
#include "data/NetworkTest.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;
using nvclass::test::LogCapture;

// Entering a lesson end to end: the data layers of two clients against the
// local classroom service.
class TestRoomEntry : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;

    // The path must match exactly. Counting starts over when a test clears the log; without that,
    // the join of the entry itself is included.
    int requestsTo(const QString& path) const
    {
        int count = 0;
        for (const auto& entry : m_service->requestLog().entries())
            count += entry.path == path;
        return count;
    }

    int joinRequests() const { return requestsTo(QStringLiteral("/api/room/join")); }

    // Reduces each recorded call to its first argument, so that a run of signals compares with a
    // plain list such as { 10, 20, 30, 50 }.
    static QList<int> values(const QList<QList<QVariant>>& spy)
    {
        QList<int> list;
        for (const auto& call : spy)
            list << call.first().toInt();
        return list;
    }

    // init() calls this with the defaults, and a test that needs other settings calls it again.
    // The new service is built before the assignment destroys the old one, and its address is
    // published anew, so clients meant for the new service must be built after this call.
    void restart(const ServiceSettings& settings = ServiceSettings())
    {
        m_service = std::make_unique<ClassroomService>(settings);
        QVERIFY(m_service->start());
        qputenv("NVCLASS_CLASSROOM_URL", m_service->urls().httpBase().toUtf8());
    }

private slots:
    void initTestCase()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/entry.ini"));
    }

    void init()
    {
        Timings::Instance().Reset();
        restart();
    }

    void cleanup() { m_service.reset(); }

    void enteringShowsProgressAndAnnouncesTheUser()
    {
        ClientHarness teacher(*m_service, QStringLiteral("teacher"));
        teacher.skipNetworkTest();
        QueuedSpy phases(&teacher.data(), &DataManager::LoginProgress);
        teacher.enter(QStringLiteral("10001"));
        QTRY_COMPARE(values(phases), QList<int> { 8 });
        QVERIFY(teacher.waitUntilReady());
        // The full sequence of a good entry. Other tests tell from it how far a failed one came: a
        // refused join stops at 10, and a failing entry must not reach 30.
        QTRY_COMPARE(values(teacher.loadingValues), QList<int>({ 10, 20, 30, 50 }));
        QVERIFY(!teacher.data().m_strToken.get().isEmpty());
        QVERIFY(!teacher.data().m_strChannelKey.get().isEmpty());
        QCOMPARE(teacher.data().m_strUserName.get(), QStringLiteral("王老师"));
        const UserInfoPtr self = teacher.data().GetUserInfo(teacher.userId());
        QVERIFY(self);
        QCOMPARE(self->m_dwRole, 4);
        QVERIFY(teacher.data().m_bIsTeacher);
        // Messages go out one by one, so the test waits for five before it compares the first
        // five; later ones are left out of the comparison.
        QTRY_VERIFY(SentTypes(*m_service, teacher.userId()).size() >= 5);
        QCOMPARE(SentTypes(*m_service, teacher.userId()).mid(0, 5),
            QList<int>({ 129, 161, 288, 484, 98 }));
        // The teacher information is a web request of its own, answered after
        // the messages above on a loaded machine.
        QTRY_VERIFY(!teacher.data().m_strTeacherName.get().isEmpty());
    }

    void listsMayArriveInEitherOrder_data()
    {
        QTest::addColumn<int>("delayedType");
        QTest::newRow("participants last") << 161;
        QTest::newRow("courseware last") << 288;
    }

    void listsMayArriveInEitherOrder()
    {
        QFETCH(int, delayedType);
        // Holding one of the two list replies back by 300 ms makes it the last to arrive.
        // listsReceived tells the lists apart by a bit: with 161 held back the last value is 1,
        // with 288 it is 2. The client has to become ready in both orders.
        m_service->replyRules().setDelay(delayedType, 300);
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        const int lastBit = delayedType == 161 ? 1 : 2;
        QCOMPARE(student.listsReceived.last().first().toInt(), lastBit);
        QCOMPARE(student.data().m_dwUserRole.load(), 5);
    }

    void othersSeeTheNewcomer()
    {
        ClientHarness teacher(*m_service, QStringLiteral("teacher"));
        teacher.skipNetworkTest();
        teacher.enter(QStringLiteral("10001"));
        QVERIFY(teacher.waitUntilReady());
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        QTRY_VERIFY(!teacher.logins.isEmpty());
        const UserInfoPtr newcomer = teacher.logins.last().first().value<UserInfoPtr>();
        QCOMPARE(newcomer->m_dwUid, student.userId());
        QCOMPARE(newcomer->m_dwRole, 5);
        QVERIFY(teacher.data().GetUserInfo(student.userId()));
        QVERIFY(student.data().GetUserInfo(teacher.userId()));
        // The student may have seen others log in, but the last login told mustn't be the
        // student's own.
        QVERIFY(student.logins.isEmpty()
            || student.logins.last().first().value<UserInfoPtr>()->m_dwUid != student.userId());
    }

    // Speech is told on a change only, and the room's list holds none: one
    // who speaks on without pause is told again to each entrant, and to one
    // who logs in again (a renewed connection reads the list anew) no more
    // than once a period.
    void aLateEntrantSeesWhoSpeaks()
    {
        ClientHarness teacher(*m_service, QStringLiteral("teacher"));
        teacher.skipNetworkTest();
        teacher.enter(QStringLiteral("10001"));
        QVERIFY(teacher.waitUntilReady());
        emit teacher.data().LocalMicropStatusNofity(1);
        QTRY_VERIFY(teacher.data().ActionStatus() & ActionMicOn);
        // The base for the checks below, which count the messages of type 195 that each later step
        // adds.
        const int toldBefore = SentTypes(*m_service, teacher.userId()).count(195);

        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        QTRY_VERIFY_WITH_TIMEOUT(
            student.data().GetUserInfo(teacher.userId())->m_dwActionStatus & ActionMicOn, 5000);
        QCOMPARE(SentTypes(*m_service, teacher.userId()).count(195), toldBefore + 1);

        // A second login of one present within the period tells nothing
        // again; one after it does; an entry while the teacher is silent
        // does not.
        Timings::Instance().speechRetellMs = 3600 * 1000;
        // A period of an hour puts this second login well inside it, so the count stays at +1, the
        // telling that the entry drew. The login count of 2 shows that the teacher has heard of
        // this login before the check.
        emit student.data().SendLoginReq();
        QTRY_COMPARE(teacher.logins.size(), 2);
        QCOMPARE(SentTypes(*m_service, teacher.userId()).count(195), toldBefore + 1);
        // With a period of 0 the third login lies past it and draws another telling, which makes
        // +2.
        Timings::Instance().speechRetellMs = 0;
        emit student.data().SendLoginReq();
        QTRY_COMPARE(teacher.logins.size(), 3);
        QTRY_COMPARE(SentTypes(*m_service, teacher.userId()).count(195), toldBefore + 2);
        // Switching off (2) is a change and is told, which makes +3. The entry of student2 then
        // adds nothing, since the teacher is silent: +3 is the sum of one entry, one login and one
        // switch-off.
        emit teacher.data().LocalMicropStatusNofity(2);
        QTRY_VERIFY(!(teacher.data().ActionStatus() & ActionMicOn));
        ClientHarness other(*m_service, QStringLiteral("student2"));
        other.skipNetworkTest();
        other.enter(QStringLiteral("10001"));
        QVERIFY(other.waitUntilReady());
        QTRY_COMPARE(teacher.logins.size(), 4);
        QTRY_COMPARE(SentTypes(*m_service, teacher.userId()).count(195), toldBefore + 3);
    }

    void aRefusedJoinShowsTheServiceReason()
    {
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        // The list is a copy, but its entries are shared pointers, so the wrong password set here
        // is the one enter() uses for this lesson.
        QList<SchoolInfoPtr> lessons = student.data().SchoolInfoList();
        lessons.first()->roomPwd = QStringLiteral("wrong & #secret");
        student.enter(lessons.first()->sessionId);
        QVERIFY(student.loadingFailures.wait(10000));
        QCOMPARE(
            student.loadingFailures.first().first().toString(), QStringLiteral("教室密码错误"));
        QCOMPARE(values(student.loadingValues), QList<int> { 10 });
        // The password reached the service as typed, not cut at "&" or "#".
        const auto entries = m_service->requestLog().entries();
        const auto join = std::find_if(entries.begin(), entries.end(),
            [](const auto& entry) { return entry.path == QLatin1String("/api/room/join"); });
        QVERIFY(join != entries.end());
        // The log keeps the query in its encoded form: the blank appears as %20, & as %26 and # as
        // %23. Left bare, & would begin a new parameter and # would end the query.
        QVERIFY(join->query.contains(QStringLiteral("password=wrong%20%26%20%23secret")));
    }

    void failuresEndOnTheFailurePage_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<int>("withinMs");
        QTest::newRow("join unanswered") << "join" << 10000;
        QTest::newRow("media key missing") << "key" << 10000;
        QTest::newRow("classroom socket unreachable") << "socket" << 10000;
        // The refusing side keeps the connection open: only the handshake's
        // error ends the opening.
        QTest::newRow("classroom handshake refused") << "handshake" << 3000;
    }

    void failuresEndOnTheFailurePage()
    {
        QFETCH(QString, broken);
        QFETCH(int, withinMs);
        // One attempt of 500 ms, so that an unanswered request fails well within the row's limit.
        Timings::Instance().httpTimeoutMs = 500;
        Timings::Instance().httpAttempts = 1;
        // Built before the faults are set, because the path of the media key contains the user's
        // id.
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        if (broken == QLatin1String("join")) {
            HttpFault fault;
            fault.kind = HttpFault::Kind::Silence;
            m_service->httpFaults().set(QStringLiteral("/api/room/join"), fault);
        } else if (broken == QLatin1String("key")) {
            HttpFault fault;
            fault.kind = HttpFault::Kind::Status;
            fault.status = 503;
            m_service->httpFaults().set(
                QStringLiteral("/api/media/key/room/r10001/%1/token").arg(student.userId()), fault);
        } else if (broken == QLatin1String("handshake")) {
            QVERIFY(m_service->refuseWebSocketHandshakes(403));
        } else {
            // Opens a server just to learn a free port, then closes it: nothing listens there any
            // more, so the client's connection finds no partner.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost, 0);
            const quint16 port = closed.serverPort();
            closed.close();
            student.profile().m_strAppServerUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(port);
        }
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.loadingFailures.wait(withinMs));
        QVERIFY(!student.loadingFailures.first().first().toString().isEmpty());
        QVERIFY(!values(student.loadingValues).contains(30));
    }

    void aLostChannelRejoinsAnnouncesAndCatchesUp()
    {
        ClientHarness teacher(*m_service, QStringLiteral("teacher"));
        teacher.skipNetworkTest();
        teacher.enter(QStringLiteral("10001"));
        QVERIFY(teacher.waitUntilReady());
        // The five entry messages must be in before the log is cleared, or a late one would be
        // counted as part of the rejoin.
        QTRY_VERIFY(SentTypes(*m_service, teacher.userId()).size() >= 5);
        const QString firstToken = teacher.data().m_strToken;
        m_service->requestLog().clear();
        // The renewal goes through the data layer's own join request, so
        // that whoever listens for renewals hears this one.
        QueuedSpy renewals(&teacher.data(), &DataManager::UserJoinReq);
        QVERIFY(m_service->closeConnection(QString::number(teacher.userId())));
        // 352 isn't among the four announcing messages but comes after them, so once it is logged
        // the four can be compared.
        QTRY_VERIFY_WITH_TIMEOUT(SentTypes(*m_service, teacher.userId()).contains(352), 10000);
        QCOMPARE(joinRequests(), 1);
        QTRY_COMPARE(renewals.size(), 1);
        // The user is announced once, then what the room did meanwhile comes
        // again; a teacher keeps no marks, and the like count stays.
        const QList<int> types = SentTypes(*m_service, teacher.userId());
        QCOMPARE(types.mid(0, 4), QList<int>({ 129, 161, 288, 484 }));
        QCOMPARE(types.count(129), 1);
        QVERIFY(types.contains(417));
        QVERIFY(!types.contains(167));
        QVERIFY(!types.contains(98));
        QVERIFY(teacher.data().m_strToken.get() != firstToken);
    }

    // The join is renewed within the call that asks for it, on the data
    // layer's thread, with a new token for the channel's next opening.
    void aJoinRenewalRunsWithinTheRequest()
    {
        ClientHarness teacher(*m_service, QStringLiteral("teacher"));
        teacher.skipNetworkTest();
        teacher.enter(QStringLiteral("10001"));
        QVERIFY(teacher.waitUntilReady());
        const QString firstToken = teacher.data().m_strToken;
        m_service->requestLog().clear();
        int joinsWhenItReturned = 0;
        // Emitted on the data layer's own thread, the signal runs its handler before emit returns;
        // from the test's thread it would be queued. The count is therefore read within the same
        // call, and it is 1 because the log was cleared just before.
        teacher.onDataThread([&] {
            emit teacher.data().UserJoinReq();
            joinsWhenItReturned = joinRequests();
        });
        QCOMPARE(joinsWhenItReturned, 1);
        QVERIFY(teacher.data().m_strToken.get() != firstToken);
    }

    // Leaving the lesson while a lost channel renews its join: the channel
    // is deleted once the renewal, which runs inside the channel's own
    // signal, is over, and it does not open again (under AddressSanitizer a
    // use of the freed channel fails the test).
    void leavingWhileALostChannelRejoins()
    {
        ClientHarness teacher(*m_service, QStringLiteral("teacher"));
        teacher.skipNetworkTest();
        teacher.enter(QStringLiteral("10001"));
        QVERIFY(teacher.waitUntilReady());
        // Set after the entry, so that it holds up the renewal alone: for a second the join is
        // under way, which gives CleanUp time to arrive in the middle of it.
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = 1000;
        m_service->httpFaults().set(QStringLiteral("/api/room/join"), delay);
        LogCapture log;
        QVERIFY(m_service->closeConnection(QString::number(teacher.userId())));
        // The entry's join and the renewal's, as the log isn't cleared here. The service has
        // received the second one but still holds its answer back.
        QTRY_COMPARE(joinRequests(), 2);
        emit teacher.data().CleanUp();
        // This log line marks the end of the renewal; before it the channel may still exist.
        QTRY_VERIFY_WITH_TIMEOUT(
            LogCapture::contains(QStringLiteral("after websocket reconnect")), 10000);
        bool channel = true;
        teacher.onDataThread([&] { channel = teacher.data().Channel() != nullptr; });
        QVERIFY(!channel);
    }

    void keepAliveAnswersAndSpeaksAfterSilence()
    {
        ServiceSettings settings;
        // The service sends a keep-alive every 200 ms, and the client's answers are logged as
        // messages of type 96.
        settings.keepAliveIntervalMs = 200;
        restart(settings);
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        QTRY_VERIFY(!SentMessages(*m_service, student.userId(), 96).isEmpty());
        const QJsonObject answer = SentMessages(*m_service, student.userId(), 96).first();
        QCOMPARE(answer.value("dest").toString(), QStringLiteral("-1"));
        QCOMPARE(answer.value("data").toObject().value("userId").toString(),
            QString::number(student.userId()));
        QVERIFY(!answer.value("data").toObject().contains("roomId"));
        QCOMPARE(answer.value("source").toString(), QString::number(student.userId()));
        const QJsonValue stamp = answer.value("data").toObject().value("timestamp");
        QVERIFY(stamp.isDouble());
        // The stamp counts milliseconds, as NowTimestamp() does, and may be up to a minute off the
        // current time.
        QVERIFY(qAbs(qint64(stamp.toDouble()) - ClassroomMessage::NowTimestamp()) < 60000);
        // The reply written out directly reads as the composed message would.
        for (const int id : { 7, 2103, 2147483647 }) {
            const QJsonObject data { { QStringLiteral("userId"), QString::number(id) },
                { QStringLiteral("timestamp"), qint64(1797150000000) } };
            // Both ways of building the message must match exactly, from a one-digit id up to
            // 2147483647, the largest 32-bit int. A change to the layout in Compose therefore
            // needs the same change in ComposeKeepAlive.
            QCOMPARE(ClassroomMessage::ComposeKeepAlive(id, 1797150000000),
                ClassroomMessage::Compose(96, QString::number(id), QStringLiteral("-1"), data));
        }

        // A silent service: the client speaks first once the threshold passed.
        settings.keepAliveIntervalMs = 600000;
        // Ten minutes between the service's keep-alives is far longer than the five seconds waited
        // here, so a message of type 96 can't be an answer to one and has to come from the
        // client's own limit of 1000 ms.
        restart(settings);
        ClientHarness quiet(*m_service, QStringLiteral("student2"));
        quiet.skipNetworkTest();
        quiet.profile().m_dwKeepAliveTimeout = 1000;
        quiet.enter(QStringLiteral("10001"));
        QVERIFY(quiet.waitUntilReady());
        QTRY_VERIFY_WITH_TIMEOUT(!SentMessages(*m_service, quiet.userId(), 96).isEmpty(), 5000);
    }

    void afterLogoutNothingIsSentOrAnswered()
    {
        ServiceSettings settings;
        settings.keepAliveIntervalMs = 100;
        restart(settings);
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        // The order matters: the logout goes first, and the chat message right behind it comes too
        // late to be sent.
        emit student.data().SendUserLogoutMsg(1);
        emit student.data().SendChatMsg(QStringLiteral("too late"));
        QTRY_VERIFY(!SentMessages(*m_service, student.userId(), 130).isEmpty());
        const QJsonObject logout = SentMessages(*m_service, student.userId(), 130).first();
        QCOMPARE(logout.value("data").toObject().value("type").toString(),
            QStringLiteral("normalLogout"));
        // Drops what was sent up to the logout, so that the list stays empty only if nothing
        // follows during the 400 ms, about four keep-alives at 100 ms each.
        m_service->requestLog().clear();
        QTest::qWait(400); // several service keep-alives go unanswered
        QCOMPARE(SentTypes(*m_service, student.userId()), QList<int> {});
    }

    void theLessonClosingGivesTwoNotices()
    {
        // Shortens the wait between the notices, as a single message of type 131 brings both:
        // first 268435456 (2^28), then 536870912 (2^29) after 200 ms.
        Timings::Instance().lessonClosingSecondNoticeMs = 200;
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        m_service->injectToUser(
            QString::number(student.userId()), QStringLiteral(R"({"type":131,"data":{}})"));
        QTRY_COMPARE(values(student.notices), QList<int>({ 268435456, 536870912 }));
    }

    void badMessagesChangeNothing()
    {
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        // The sizes of a complete lesson to compare with: a bad list taken for an empty one would
        // shrink them.
        const int users = student.data().Users().size();
        const int pages = student.data().CourseWare().size();
        const QString user = QString::number(student.userId());
        // Among these are text that isn't JSON, an array instead of an object, a type given as
        // text, an object or a text where a list belongs, a user id given as a number, an operator
        // id of 999999, a type of 4242 and a message cut off halfway. The service must accept each
        // for sending; the client has to pass over them.
        for (const char* bad : {
                 "not json at all",
                 "[1,2,3]",
                 R"({"type":"161","data":{"userList":[]}})",
                 R"({"type":161,"data":{"userList":{"userId":"1"}}})",
                 R"({"type":161,"data":"nope"})",
                 R"({"type":129,"data":[1]})",
                 R"({"type":130,"data":{"userId":2101}})",
                 R"({"type":194,"data":{"name":"camera","value":"open","operatorId":"999999"}})",
                 R"({"type":288,"data":{"presentations":"none"}})",
                 R"({"type":4242,"data":{}})",
                 "{}\r\n\r\n{\"type\":96",
             })
            QVERIFY(m_service->injectToUser(user, QString::fromUtf8(bad)));
        // The channel still works after all of it.
        m_service->injectToUser(user, QStringLiteral(R"({"type":131,"data":{}})"));
        // Messages on one connection arrive in order, so the notice for the last one means that
        // the bad ones before it have been dealt with.
        QTRY_VERIFY(!student.notices.isEmpty());
        QCOMPARE(student.data().Users().size(), users);
        QCOMPARE(student.data().CourseWare().size(), pages);
        QVERIFY(student.data().Channel() && student.data().Channel()->IsConnected());
    }

    // An echo of the network test that turns up in a lesson finishes no
    // test: the lesson is not entered anew.
    void aStrayProbeEchoLeavesTheLessonAlone_data()
    {
        QTest::addColumn<QString>("echo");
        QTest::newRow("with data")
            << R"({"type":97,"data":{"location":"127.0.0.1","timestamp":1}})";
        QTest::newRow("without data") << R"({"type":97})";
    }

    void aStrayProbeEchoLeavesTheLessonAlone()
    {
        QFETCH(QString, echo);
        ClientHarness student(*m_service, QStringLiteral("student1"));
        student.skipNetworkTest();
        // The classroom host is the last listed server, as a finished test
        // leaves it: a step of the test would end it at once.
        student.profile().m_strDefaultAppIp
            = student.profile().m_strClassroomServers.get().split('|').last();
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        // Taken before the echo: a new entry would replace the channel, add a join and show
        // loading texts, and each of these is checked below.
        const WebSockClient* channel = student.data().Channel();
        const int joins = joinRequests();
        QueuedSpy texts(&student.data(), &DataManager::LoadingMessage);
        const QString user = QString::number(student.userId());
        QVERIFY(m_service->injectToUser(user, echo));
        // A chat message sent behind the echo serves as a marker: once it shows, the echo has been
        // handled and the checks mean something.
        QVERIFY(m_service->injectToUser(user,
            QStringLiteral(R"({"type":385,"source":"2101","data":{"sourceId":"2101",)"
                           R"("operatorUserName":"王老师","content":"still here"}})")));
        QTRY_VERIFY(student.chat.contains(QStringLiteral("王老师: still here")));
        QVERIFY(student.data().Channel() == channel);
        QVERIFY(channel->IsConnected());
        QCOMPARE(joinRequests(), joins);
        QVERIFY(texts.isEmpty());
        QVERIFY(student.data().GetUserInfo(student.userId()));
    }

    void enteringRunsTheNetworkTestFirst()
    {
        // The one client here that doesn't skip the network test, so entering measures first and
        // leaves a server address in the profile.
        ClientHarness student(*m_service, QStringLiteral("student1"));
        QueuedSpy texts(&student.data(), &DataManager::LoadingMessage);
        student.enter(QStringLiteral("10001"));
        QVERIFY(student.waitUntilReady());
        QCOMPARE(texts.first().first().toString(), QStringLiteral("提示:网络测试中"));
        QCOMPARE(student.data().m_dwNetworkTested.load(), 1);
        bool measured = false;
        for (const auto& window : student.data().GetNetworkTest()->Windows())
            measured |= window.tryTimes > 0;
        QVERIFY(measured);
        QVERIFY(!student.profile().m_strServerIp.get().isEmpty());
    }

    void quittingDuringEntryEndsAtOnce_data()
    {
        QTest::addColumn<QString>("path"); // the request the service holds back
        // Three requests that the entry waits for at different points. The ids in the paths must
        // be those the service hands out for student1 and the lesson's teacher; with others, the
        // wait for the request would time out.
        QTest::newRow("join") << QStringLiteral("/api/room/join");
        QTest::newRow("media key") << QStringLiteral("/api/media/key/room/r10001/2102/token");
        QTest::newRow("teacher information") << QStringLiteral("/api/teachers/3101/info");
    }

    // Quitting while the entry waits for the service: the teardown cuts the
    // wait off instead of waiting for the answer, and deletes the data layer
    // only once the code that waited is done with it (under
    // AddressSanitizer a use of the freed object fails the test).
    void quittingDuringEntryEndsAtOnce()
    {
        QFETCH(QString, path);
        constexpr int replyDelayMs = 3000;
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = replyDelayMs;
        m_service->httpFaults().set(path, delay);
        // Held by pointer so that the test can destroy the client itself, in the middle of the
        // entry, and time it.
        auto student = std::make_unique<ClientHarness>(*m_service, QStringLiteral("student1"));
        student->skipNetworkTest();
        student->enter(QStringLiteral("10001"));
        // The request must have arrived first, otherwise the teardown would begin before the
        // client waits for this answer.
        QTRY_VERIFY(requestsTo(path) > 0);
        QElapsedTimer teardown;
        teardown.start();
        student.reset();
        // The teardown has to take less than the 3000 ms for which the service holds the answer
        // back; a failure prints the time it took.
        QVERIFY2(
            teardown.elapsed() < replyDelayMs, qPrintable(QString::number(teardown.elapsed())));
    }
};

NVCLASS_TEST_MAIN(TestRoomEntry)
#include "tst_roomentry.moc"
