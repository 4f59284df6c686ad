#include "TestEnv.h"

#include "ClientHarness.h"
#include "ServiceLog.h"
#include "core/ClassroomTypes.h"
#include "core/Timings.h"
#include "platform/UserDefaults.h"
#include "whiteboard/Shape.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <algorithm>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

constexpr int kNoticeConnectionBroken = 512;
constexpr int kUserList = 161;
constexpr int kCameraState = 194;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What a participant holds of the lesson: who is in it, the pages and the
// page on show, the shapes on every page's board, and the chat shown.
QStringList lessonView(ClientHarness& client)
{
    QStringList view;
    for (const UserInfoPtr& user : client.data().Users()) {
        view << QStringLiteral("user %1 %2 %3 rights %4")
                    .arg(user->m_dwUid)
                    .arg(user->m_strUserName)
                    .arg(user->m_dwRole)
                    .arg(user->m_dwPermission);
    }
    for (const CourseWareInfoPtr& page : client.data().CourseWare()) {
        QStringList shapes;
        if (const ShapeStack* stack = client.board.GetUndoStack(page->m_strWhiteboardId, false)) {
            for (const auto& shape : *stack)
                shapes << shape->GetShapeId();
        }
        view << QStringLiteral("page %1 board %2: %3")
                    .arg(page->m_strPresentationId, page->m_strWhiteboardId, shapes.join(' '));
    }
    view << QStringLiteral("on show: ") + client.data().m_strCurPresentationId.get();
    for (const QString& line : client.chat)
        view << QStringLiteral("chat ") + line;
    return view;
}

QString devices(bool camera, bool microphone)
{
    return QStringLiteral("camera %1, microphone %2")
        .arg(camera ? "on" : "off", microphone ? "on" : "off");
}

// The camera and microphone of `uid` as `client` holds them. A list names
// a microphone only when it is off.
QString devicesOf(ClientHarness& client, int uid)
{
    const UserInfoPtr user = client.data().GetUserInfo(uid);
    if (!user)
        return QStringLiteral("not listed");
    return devices(
        user->m_dwActionStatus & ActionCameraOn, !(user->m_dwActionStatus & ActionMicOff));
}

// The video tiles a client's panes keep, as the data layer's camera and
// logout signals tell them, in the order they were sent.
class TileView : public QObject
{
public:
    explicit TileView(DataManager& data)
    {
        connect(
            &data, &DataManager::CameraStatusChanged, this,
            [this](const UserInfoPtr& user) {
                if (user->m_dwActionStatus & ActionCameraOn)
                    m_tiles.insert(user->m_dwUid);
                else
                    m_tiles.remove(user->m_dwUid);
            },
            Qt::QueuedConnection);
        connect(
            &data, &DataManager::UserLogout, this,
            [this](const UserInfoPtr& user) { m_tiles.remove(user->m_dwUid); },
            Qt::QueuedConnection);
    }

    bool Shows(int uid) const { return m_tiles.contains(uid); }

private:
    QSet<int> m_tiles;
};

// How a participant comes into the lesson.
enum class Entry
{
    Fresh,
    Renewed, // its connection was lost and came back
    AfterEnd, // its client ended without leaving, and it entered again
};

} // namespace
Q_DECLARE_METATYPE(Entry)

// A lesson outlives the loss of its classroom channel: the client joins
// again and re-opens it, for as long as the service takes to come back
// (within a bound), and then holds what a client joining fresh holds.
class TestChannelRecovery : public QObject
{
    Q_OBJECT

    ServiceSettings m_settings;
    std::unique_ptr<ClassroomService> m_service;

    // The service on the same ports each time, as a restarted one comes
    // back: with its seed and nothing of the lessons held before.
    bool startService()
    {
        m_service = std::make_unique<ClassroomService>(m_settings);
        if (!m_service->start())
            return false;
        qputenv("NVCLASS_CLASSROOM_URL", m_service->urls().httpBase().toUtf8());
        return true;
    }

    // Enters as the lobby does, and asks for what the classroom asks for
    // once it is on show.
    std::unique_ptr<ClientHarness> enter(const char* login)
    {
        auto client = ClientHarness::Joined(*m_service, login);
        emit client->data().Request4GetChatHistoryMsg();
        emit client->data().Request4GetWhiteBdHistory();
        emit client->data().UserMarkListRequest();
        return client;
    }

    int joinRequests(int userId) const
    {
        int count = 0;
        for (const auto& entry : m_service->requestLog().entries())
            count += entry.path == QLatin1String("/api/room/join")
                && entry.query.contains(QStringLiteral("userId=%1&").arg(userId));
        return count;
    }

    int mediaKeyRequests(int userId) const
    {
        int count = 0;
        for (const auto& entry : m_service->requestLog().entries())
            count += entry.path.startsWith(QLatin1String("/api/media/key/room/"))
                && entry.path.endsWith(QStringLiteral("/%1/token").arg(userId));
        return count;
    }

private slots:
    void initTestCase()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/recovery.ini"));
    }

    void init()
    {
        Timings::Instance().Reset();
        // Short pauses, so a test does not wait long once the service is
        // back; the time a lost connection is renewed for keeps its value.
        Timings::Instance().reopenBackoffMs = 200;
        Timings::Instance().reopenBackoffMaxMs = 1000;
        m_settings.httpPort = freePort();
        m_settings.wsPort = freePort();
        QVERIFY(startService());
    }

    void cleanup() { m_service.reset(); }

    void theLessonOutlivesARestartOfTheService_data()
    {
        QTest::addColumn<int>("outageMs");
        QTest::newRow("back after 1 s") << 1000;
        QTest::newRow("back after 20 s") << 20000;
    }

    void theLessonOutlivesARestartOfTheService()
    {
        QFETCH(int, outageMs);
        auto teacher = enter("teacher");
        auto student = enter("student1");
        QTRY_VERIFY(student->data().GetUserInfo(teacher->userId()));
        QTRY_COMPARE(student->chat.size(), 2); // the seeded history

        // The lesson goes on: a page, a turn, a shape, a chat line and a
        // mark, none of which the restarted service will know.
        const QString firstBoard = student->data().CourseWare().first()->m_strWhiteboardId;
        const QString secondPage = student->data().CourseWare().at(1)->m_strPresentationId;
        emit teacher->data().AddWhiteBoard();
        emit teacher->data().LocalTrunPage(secondPage);
        ShapeRecord shape;
        shape.kind = ShapeRecord::Kind::Rectangle;
        shape.whiteboardId = firstBoard;
        shape.shapeId = QStringLiteral("drawn-before");
        shape.color = QStringLiteral("#EC2629");
        shape.end = QPoint(50, 60);
        emit teacher->data().LocalNewShape(shape);
        emit teacher->data().SendChatMsg(QStringLiteral("before the restart"));
        QTRY_COMPARE(student->data().m_strCurPresentationId.get(), secondPage);
        emit student->data().UserMakeMark();
        QTRY_COMPARE(student->data().CourseWare().size(), 4);
        QTRY_VERIFY(student->board.FindShapeById(firstBoard, QStringLiteral("drawn-before")));
        QTRY_COMPARE(student->chat.size(), 3);
        QTRY_COMPARE(student->data().Marks().size(), 1);
        const QString firstToken = student->data().m_strToken;

        m_service.reset();
        QTimer::singleShot(outageMs, this, [this] { startService(); });
        QTRY_VERIFY_WITH_TIMEOUT(m_service, outageMs + 5000);
        auto fresh = enter("student2");
        QTRY_COMPARE_WITH_TIMEOUT(lessonView(*student), lessonView(*fresh), 15000);
        QTRY_COMPARE(lessonView(*teacher), lessonView(*fresh));

        // Back in through a new join, on a channel that works.
        QVERIFY(student->data().m_strToken.get() != firstToken);
        QVERIFY(student->data().Channel()->IsConnected());
        QVERIFY(student->data().GetUserInfo(fresh->userId()));
        QCOMPARE(student->data().CourseWare().size(), 3);
        QVERIFY(!student->board.FindShapeById(firstBoard, QStringLiteral("drawn-before")));
        QVERIFY(!student->chat.contains(QStringLiteral("王老师: before the restart")));
        // The restarted service has none; its answer may come after the rest.
        QTRY_VERIFY(student->data().Marks().isEmpty());
        QVERIFY(!student->notices.contains(QList<QVariant> { kNoticeConnectionBroken }));
        emit teacher->data().SendChatMsg(QStringLiteral("after the restart"));
        QTRY_VERIFY(student->chat.contains(QStringLiteral("王老师: after the restart")));
    }

    void theCamerasAgreeAfterARestartOfTheService_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("microphone");
        QTest::newRow("camera and microphone on") << true << true;
        QTest::newRow("camera on") << true << false;
        QTest::newRow("both off") << false << false;
    }

    // The restarted service lists every camera and microphone as off; the
    // teacher's engine still sends what was switched on (the teaching side
    // keeps its rights in a restarted room, a student's are the seed's), so
    // the teacher tells the room again, and the student's tiles follow.
    void theCamerasAgreeAfterARestartOfTheService()
    {
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        auto teacher = enter("teacher");
        auto student = enter("student1");
        TileView tiles(student->data());
        const int uid = teacher->userId();
        QTRY_VERIFY(student->data().GetUserInfo(uid));
        if (camera)
            emit teacher->data().LocalCameraStatusNofity(1);
        if (microphone)
            emit teacher->data().LocalMicropStatusNofity(1);
        const QString expected = devices(camera, microphone);
        QTRY_COMPARE(devicesOf(*student, uid), expected);
        QTRY_COMPARE(devicesOf(*teacher, uid), expected);
        QTRY_COMPARE(tiles.Shows(uid), camera);

        m_service.reset();
        QVERIFY(startService());
        // Both ask the restarted service for the participants again; a
        // client entering after that sees the room as the reply left it.
        for (ClientHarness* client : { teacher.get(), student.get() })
            QTRY_VERIFY_WITH_TIMEOUT(
                SentTypes(*m_service, client->userId()).contains(kUserList), 15000);
        auto fresh = enter("student2");
        QTRY_COMPARE_WITH_TIMEOUT(devicesOf(*fresh, uid), expected, 15000);
        QTRY_COMPARE(devicesOf(*student, uid), expected);
        QTRY_COMPARE(devicesOf(*teacher, uid), expected);
        QTRY_COMPARE(tiles.Shows(uid), camera);
    }

    void devicesOnAtAnEntryAreShownByEveryone_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("microphone");
        QTest::newRow("fresh, camera and microphone on") << Entry::Fresh << true << true;
        QTest::newRow("renewed connection, camera on") << Entry::Renewed << true << false;
        QTest::newRow("renewed connection, both off") << Entry::Renewed << false << false;
        QTest::newRow("back after the client ended, camera on") << Entry::AfterEnd << true << false;
        QTest::newRow("back after the client ended, camera and microphone on")
            << Entry::AfterEnd << true << true;
        QTest::newRow("back after the client ended, both off") << Entry::AfterEnd << false << false;
    }

    // Every client takes a participant's login as "camera and microphone
    // off". A student who enters with them on (the camera its list names
    // as left on by a client that ended, or one on before a renewed
    // connection; the microphone as its detector reports speech) is shown
    // with them on by the teacher, another student and itself, without
    // anyone switching anything, the camera told once by the entering
    // client itself.
    void devicesOnAtAnEntryAreShownByEveryone()
    {
        QFETCH(Entry, entry);
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        auto teacher = enter("teacher");
        auto other = enter("student2");
        auto student = enter("student1");
        TileView tiles(teacher->data());
        const int uid = student->userId();
        QTRY_VERIFY(teacher->data().GetUserInfo(uid) && other->data().GetUserInfo(uid));
        emit teacher->data().LocalUsrPermChange(193, 10002, PermissionCamera, uid);
        QTRY_VERIFY(student->data().Permission() & PermissionCamera);
        const auto turnOn = [&](bool withCamera) {
            if (withCamera && camera)
                emit student->data().LocalCameraStatusNofity(1);
            if (microphone)
                emit student->data().LocalMicropStatusNofity(1);
        };
        if (entry != Entry::Fresh) {
            turnOn(true);
            QTRY_COMPARE(devicesOf(*teacher, uid), devices(camera, microphone));
        }
        QElapsedTimer sinceEntry;
        if (entry == Entry::Renewed) {
            m_service->requestLog().clear();
            sinceEntry.start();
            QVERIFY(m_service->closeConnection(QString::number(uid)));
            QTRY_VERIFY(SentTypes(*m_service, uid).contains(kUserList));
        } else if (entry == Entry::AfterEnd) {
            student.reset(); // no logout: the process is gone
            QTRY_VERIFY(!teacher->data().GetUserInfo(uid));
            QTRY_VERIFY(!tiles.Shows(uid));
            m_service->requestLog().clear();
            sinceEntry.start();
            student = enter("student1");
            // The new client speaks again once its detector hears the user.
            turnOn(false);
        } else {
            sinceEntry.start();
            turnOn(true); // the user switches them on at once
        }
        const QString expected = devices(camera, microphone);
        QTRY_COMPARE(devicesOf(*teacher, uid), expected);
        qInfo() << "shown by the teacher" << sinceEntry.elapsed() << "ms after the entry";
        QTRY_COMPARE(devicesOf(*other, uid), expected);
        QTRY_COMPARE(devicesOf(*student, uid), expected);
        QTRY_COMPARE(tiles.Shows(uid), camera);
        if (entry != Entry::Fresh) {
            const QList<QJsonObject> cameras = SentMessages(*m_service, uid, kCameraState);
            QCOMPARE(cameras.size(), camera ? 1 : 0);
            for (const QJsonObject& message : cameras)
                QCOMPARE(message.value("data").toObject().value("value").toString(),
                    QStringLiteral("open"));
        }
    }

    // A camera switched off while the teacher's connection was down: the
    // list asked for again has it off, and its tile goes with it.
    void aCameraSwitchedOffMeanwhileLosesItsTile()
    {
        auto teacher = enter("teacher");
        auto student = enter("student1");
        TileView tiles(teacher->data());
        const int uid = student->userId();
        QTRY_VERIFY(teacher->data().GetUserInfo(uid));
        emit student->data().LocalCameraStatusNofity(1);
        QTRY_VERIFY(tiles.Shows(uid));

        QVERIFY(m_service->refuseWebSocketHandshakes(403));
        QVERIFY(m_service->closeConnection(QString::number(teacher->userId())));
        QTRY_VERIFY(!teacher->data().Channel()->IsConnected());
        emit student->data().LocalCameraStatusNofity(2);
        QTRY_COMPARE(SentTypes(*m_service, uid).count(kCameraState), 2);
        QVERIFY(tiles.Shows(uid));
        QVERIFY(m_service->refuseWebSocketHandshakes(0));
        QTRY_COMPARE_WITH_TIMEOUT(devicesOf(*teacher, uid), devices(false, false), 10000);
        QTRY_VERIFY(!tiles.Shows(uid));
    }

    // Renewed with the service up: the lists come again, replacing and not
    // adding to what is held.
    void aRenewedChannelHoldsNothingTwice()
    {
        auto teacher = enter("teacher");
        auto student = enter("student1");
        QTRY_COMPARE(student->chat.size(), 2);
        emit teacher->data().SendChatMsg(QStringLiteral("live"));
        QTRY_COMPARE(student->chat.size(), 3);
        const QStringList before = lessonView(*student);
        m_service->requestLog().clear();

        QVERIFY(m_service->closeConnection(QString::number(student->userId())));
        // Every list is asked for again; they leave in no fixed order.
        const QList<int> lists { 161, 288, 484, 417, 352, 167 };
        QTRY_VERIFY(std::all_of(lists.begin(), lists.end(), [&](int listType) {
            return SentTypes(*m_service, student->userId()).contains(listType);
        }));
        QCOMPARE(joinRequests(student->userId()), 1);
        const QList<int> types = SentTypes(*m_service, student->userId());
        QCOMPARE(types.count(129), 1);
        for (int listType : lists)
            QCOMPARE(types.count(listType), 1);
        QVERIFY(!types.contains(98)); // the like count is kept
        QTRY_COMPARE(lessonView(*student), before);
    }

    // A renewed channel fetches the lesson's media key again and hands it
    // on, so that a media channel lost meanwhile (or whose key a restarted
    // service no longer signs) joins again with it at once.
    void aRenewedChannelFetchesTheMediaKeyAgain()
    {
        auto student = enter("student1");
        QueuedSpy renewed(&student->data(), &DataManager::MediaKeyRenewed);
        m_service->requestLog().clear();
        QVERIFY(m_service->closeConnection(QString::number(student->userId())));
        QVERIFY(renewed.wait(10000));
        QCOMPARE(renewed.size(), 1);
        QCOMPARE(renewed.first().first().toString(), student->data().m_strChannelKey.get());
        QVERIFY(!student->data().m_strChannelKey.get().isEmpty());
        QCOMPARE(mediaKeyRequests(student->userId()), 1);
    }

    void aRefusedReopeningIsTriedAgain()
    {
        // The first pause as shipped: the openings it spaces out never trip
        // the storm guard, even this soon after the entry.
        Timings::Instance().reopenBackoffMs = 1000;
        auto student = enter("student1");
        QVERIFY(m_service->refuseWebSocketHandshakes(403));
        m_service->requestLog().clear();
        QVERIFY(m_service->closeConnection(QString::number(student->userId())));
        // Each renewal joins first, then its re-opening is refused.
        QTRY_VERIFY_WITH_TIMEOUT(joinRequests(student->userId()) >= 3, 10000);
        QVERIFY(!student->data().Channel()->IsConnected());
        QVERIFY(m_service->refuseWebSocketHandshakes(0));
        QTRY_VERIFY_WITH_TIMEOUT(student->data().Channel()->IsConnected(), 10000);
        QTRY_VERIFY(SentTypes(*m_service, student->userId()).contains(161));
        QVERIFY(!student->notices.contains(QList<QVariant> { kNoticeConnectionBroken }));
    }

    void chatTypedWhileTheChannelIsDownArrivesOnceInOrder_data()
    {
        QTest::addColumn<QString>("outage");
        QTest::newRow("connection dropped, re-opening refused a while") << "dropped";
        QTest::newRow("service restarted") << "restarted";
        // Some lines may reach the service before the drop, their echo lost.
        QTest::newRow("connection dropped while the lines go out") << "in flight";
    }

    // Lines typed while the channel is down go out once it is back, in the
    // order typed, each once; the sender's chat, reloaded from the history,
    // still shows them, and the others get them.
    void chatTypedWhileTheChannelIsDownArrivesOnceInOrder()
    {
        QFETCH(QString, outage);
        auto teacher = enter("teacher");
        auto student = enter("student1");
        QTRY_VERIFY(student->data().GetUserInfo(teacher->userId()));
        QTRY_COMPARE(student->chat.size(), 2); // the seeded history
        const int teacherId = teacher->userId();
        m_service->requestLog().clear();
        if (outage == QLatin1String("restarted")) {
            m_service.reset();
        } else if (outage == QLatin1String("dropped")) {
            QVERIFY(m_service->refuseWebSocketHandshakes(403));
            QVERIFY(m_service->closeConnection(QString::number(teacherId)));
        }
        if (outage != QLatin1String("in flight"))
            QTRY_VERIFY(!teacher->data().Channel()->IsConnected());
        QStringList typed;
        for (int line = 1; line <= 6; ++line) {
            typed << QStringLiteral("typed while down %1").arg(line);
            emit teacher->data().SendChatMsg(typed.last());
        }
        if (outage == QLatin1String("restarted"))
            QVERIFY(startService());
        else if (outage == QLatin1String("dropped"))
            QVERIFY(m_service->refuseWebSocketHandshakes(0));
        else
            QVERIFY(m_service->closeConnection(QString::number(teacherId), true));

        QStringList expected;
        for (const QString& line : typed)
            expected << QStringLiteral("王老师: ") + line;
        const auto shownOnce = [&expected](const QStringList& chat) {
            QStringList shown;
            for (const QString& line : chat) {
                if (expected.contains(line))
                    shown << line;
            }
            return shown;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownOnce(student->chat), expected, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(shownOnce(teacher->chat), expected, 15000);
        // Each reached the service once, and the echoes settle every line:
        // a later renewal sends none of them again.
        QTRY_COMPARE(SentMessages(*m_service, teacherId, 385).size(), typed.size());
        // The renewals just made count as openings for the storm guard: a
        // third one this soon would trip it and end the lesson's channel.
        Timings::Instance().stormWindowMs = 0;
        QVERIFY(m_service->closeConnection(QString::number(teacherId)));
        // The renewal may wait out the pause grown during the outage.
        QTRY_VERIFY_WITH_TIMEOUT(SentTypes(*m_service, teacherId).count(129) >= 2, 20000);
        QTRY_COMPARE(shownOnce(teacher->chat), expected);
        emit teacher->data().SendChatMsg(QStringLiteral("after"));
        QTRY_VERIFY(student->chat.contains(QStringLiteral("王老师: after")));
        QCOMPARE(SentMessages(*m_service, teacherId, 385).size(), typed.size() + 1);
        QCOMPARE(shownOnce(student->chat), expected);
    }

    void aServiceGoneForGoodEndsInTheNoticeInTime()
    {
        Timings::Instance().reconnectLimitMs = 3000;
        auto student = enter("student1");
        QElapsedTimer gone;
        gone.start();
        m_service.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            student->notices.contains(QList<QVariant> { kNoticeConnectionBroken }), 8000);
        QVERIFY(gone.elapsed() >= 2800); // not before the time was spent
        QVERIFY(student->data().Channel()->ConnectFlags() & WebSockClient::FlagClosedByUs);
    }
};

NVCLASS_TEST_MAIN(TestChannelRecovery)
#include "tst_channelrecovery.moc"
