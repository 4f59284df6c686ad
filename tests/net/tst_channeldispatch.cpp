/*
 * Sends a client in a lesson one JSON message per table row and waits for the effect that row
 * names. The injected text travels from the test service over the channel to the teacher's client,
 * whose data layer answers, counts, logs or emits a signal. One service and one client are built
 * before the first test and serve all the rows, so what a row changes in the lesson is still there
 * for the rows after it. Counts and captures are therefore taken anew per row, before its message
 * goes out.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClientHarness.h"
#include "ServiceLog.h"
#include "core/Timings.h"
#include "platform/UserDefaults.h"

#include <QMetaMethod>

#include <atomic>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;
using nvclass::test::LogCapture;

namespace {

// Counts the emissions of a signal named by its signature. Connected
// directly, so it counts on the emitting thread: no argument type needs to
// be queueable.
class EmissionCounter : public QObject
{
    Q_OBJECT

public:
    // The signal is looked up by text at run time, so that a table cell can name it; a pointer to
    // member could not come from a string.
    EmissionCounter(QObject* source, const QByteArray& signature)
    {
        const QMetaObject* meta = source->metaObject();
        // Normalizing drops spaces and `const &`, so the text matches the form the meta-object
        // stores. An unknown name gives -1.
        const int signal = meta->indexOfSignal(QMetaObject::normalizedSignature(signature));
        const int slot = metaObject()->indexOfSlot("hit()");
        // The check for -1 comes first, so `method()` is not asked for a missing signal. `hit()`
        // takes no arguments and thus fits a signal with any argument list.
        m_bConnected = signal >= 0
            && connect(source, meta->method(signal), this, metaObject()->method(slot),
                Qt::DirectConnection);
    }

    // Tells a signature that names no signal apart from a signal that was not emitted.
    bool connected() const { return m_bConnected; }
    int count() const { return m_dwCount; }

public slots:
    void hit() { ++m_dwCount; }

private:
    bool m_bConnected = false;
    // Atomic because the emitting thread may raise it while the test's thread polls it.
    std::atomic<int> m_dwCount { 0 };
};

} // namespace

// Every incoming message type, sent by the service on the classroom channel
// to a client in a lesson, reaches its handler through the type dispatch:
// one effect of each handler is checked. (The network test's echo, 97, has
// its own tests.)
class TestChannelDispatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    // Declared after the service, so that it is destroyed first even if `cleanupTestCase` does not
    // run.
    std::unique_ptr<ClientHarness> m_teacher;

    QString self() const { return QString::number(m_teacher->userId()); }

    // `data` goes in as raw JSON, not as a quoted string, so it must be a valid object or array.
    // Type 65 from "0" with {"likedUserId":"2101"} becomes
    // {"type":65,"source":"0","dest":"r10001","data":{"likedUserId":"2101"}}.
    void inject(int type, const QString& source, const QString& data)
    {
        // Source and data are filled in by one `arg` call: with two, a "%3" inside the source
        // would be taken for a placeholder.
        const QString text
            = QStringLiteral(R"({"type":%1,"source":"%2","dest":"r10001","data":%3})")
                  .arg(type)
                  .arg(source, data);
        // A failed QVERIFY returns from this helper only. The failure is recorded, but the caller
        // runs on.
        QVERIFY(m_service->injectToUser(self(), text));
    }

    // The total so far, not the messages since the last row; callers compare it with a count taken
    // earlier.
    int sent(int type) { return SentMessages(*m_service, m_teacher->userId(), type).size(); }

    // A student and an auditor join as far as the teacher's client knows.
    void announce(const char* userId, const char* role)
    {
        inject(129, QLatin1String(userId),
            QStringLiteral(R"({"userId":"%1","userName":"n%1","role":"%2"})")
                .arg(QLatin1String(userId), QLatin1String(role)));
        // Waits for the client to list the user, since later rows name these ids as sender or
        // target.
        QTRY_VERIFY(m_teacher->data().GetUserInfo(QByteArray(userId).toInt()));
    }

private slots:
    void initTestCase()
    {
        // Set before the client is built, so it starts with this test's own settings file.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/dispatch.ini"));
        Timings::Instance().courseWareDebounceMs = 50;
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        m_teacher = std::make_unique<ClientHarness>(*m_service, QStringLiteral("teacher"));
        m_teacher->skipNetworkTest();
        m_teacher->enter(QStringLiteral("10001"));
        QVERIFY(m_teacher->waitUntilReady());
        // The rows for types 451 to 456 name this medium, so the client must know it first.
        QTRY_VERIFY(m_teacher->data().GetMediaInfoById(QStringLiteral("r10001-audio")));
        // 2103 takes part in many rows; 2104 is there for the logout row (130) and is not used
        // after it.
        announce("2103", "STUDENT");
        announce("2104", "AUDITOR");
    }

    // The client goes while its service still runs. The timings are shared by the whole process,
    // so the shortened debounce is undone.
    void cleanupTestCase()
    {
        m_teacher.reset();
        m_service.reset();
        Timings::Instance().Reset();
    }

    // The whiteboard handler logs the envelope's fields; the token is a
    // credential and shows only as "***".
    void theWhiteboardTokenStaysOutOfTheLog()
    {
        LogCapture log;
        EmissionCounter shapes(&m_teacher->data(), "RemoteNewShape(ShapeRecord)");
        // Built by hand because the token sits beside `data` in the envelope, where `inject` has
        // no place for it.
        QVERIFY(m_service->injectToUser(self(),
            QStringLiteral(
                R"({"type":321,"source":"2103","dest":"r10001","authtoken":"tok-s3cret",)"
                R"("data":{"type":"line","shapeId":"l8","whiteboardId":"w1"}})")));
        // The emission shows that the handler has run. Without this wait the check that the token
        // is absent could pass merely because nothing had arrived yet.
        QTRY_VERIFY(shapes.count() > 0);
        QVERIFY(LogCapture::contains(QStringLiteral("authtoken :  ***")));
        QVERIFY(!LogCapture::contains(QStringLiteral("tok-s3cret")));
    }

    void eachTypeReachesItsHandler_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("data");
        // "sends N": the client answers with a message of type N; "likes N":
        // the like count grows by N; "log TEXT": the handler logs TEXT;
        // otherwise the DataManager signal of that signature is emitted.
        QTest::addColumn<QString>("effect");
        // The type number is the row's tag, so one type can be run alone by its number. UTF-8
        // decoding is needed for the Chinese names and texts in some rows.
        const auto row = [](int type, const char* source, const char* data, const char* effect) {
            QTest::addRow("%d", type) << type << QString::fromUtf8(source)
                                      << QString::fromUtf8(data) << QString::fromUtf8(effect);
        };
        row(65, "0", R"({"likedUserId":"2101"})", "likes 1");
        row(96, "0", R"({"userId":"0"})", "sends 96");
        // The expected value is a growth, not a total: if the count stood at 1 after the row for
        // 65, this row waits for 6.
        row(98, "0", R"({"likedCount":5,"liked":false})", "likes 5");
        row(129, "2199", R"({"userId":"2199","userName":"访客","role":"STUDENT"})",
            "NewUserLogin(UserInfoPtr)");
        row(130, "2104", R"({"userId":"2104"})", "UserLogout(UserInfoPtr)");
        row(131, "0", R"({"roomId":"r10001"})", "ShowNotice(int)");
        row(132, "2103", R"({"operatorId":"2103","userStatus":1})", "UserStateChanged(int,int)");
        row(161, "0", R"({"userList":[{"userId":"2198","userName":"x","role":"STUDENT"}]})",
            "DataPrepPhaseChanged(int)");
        row(163, "0", R"({"roomId":"r10001"})", "Exit()");
        row(164, "0", R"({"userId":"2103"})", "log into DataManager::OnDeviceInfoGetByUid");
        row(165, "0", R"([{"userId":"2103","deviceSystem":"macOS"}])",
            "DeviceInfoUpdate(UserInfoPtr)");
        // Brings in the mark "d1", the one that the row for 169 deletes.
        row(167, "0", R"({"markList":[{"uuid":"d1","markMessage":"x"}]})", "RendMarkList()");
        // No row lists a mark with this uuid, so the failed lookup is what gets logged.
        row(168, "0", R"({"uuid":"unknown","result":true})", "log GetMarkItemById is null");
        row(169, "0", R"({"uuid":"d1","result":true})", "DeleteMarkItem(QString)");
        row(193, "2101", R"({"userId":"2103","privilege":"camera","enabled":true})",
            "AuthStateChanged(UserInfoPtr)");
        row(194, "2103", R"({"operatorId":"2103","name":"camera","value":"open"})",
            "CameraStatusChanged(UserInfoPtr,bool)");
        row(195, "2103", R"({"speakerUserId":"2103","alive":true})",
            "AuthStateChanged(UserInfoPtr)");
        row(196, "2101", R"({"userId":"2103","privilege":"chat","enabled":false})",
            "AuthStateChanged(UserInfoPtr)");
        row(160, "2101", R"({"kickedUserId":"2103","operatorId":"2101"})",
            "AuthStateChanged(UserInfoPtr)");
        row(224, "0", R"({"controlledUserId":"2101","type":"keydown"})", "ButtonWithCmdPress()");
        row(257, "2103", R"({"presentationId":"r10001-p3"})", "DelCoursePage(QString)");
        row(258, "2103", R"({"presentationId":"r10001-p2"})", "RemoteTrunPage(CourseWareInfoPtr)");
        // This row and the next both expect a 288. Each takes its own count beforehand, so the
        // second needs a further message.
        row(259, "0", R"({"roomId":"r10001"})", "sends 288");
        row(260, "0", R"({"roomId":"r10001"})", "sends 288");
        row(261, "2103", R"({"cursorX":1,"cursorY":2})", "RemoteLaserPoint(LaserPoint)");
        row(288, "0",
            R"({"presentations":[{"presentationId":"r10001-p1","whiteboardId":"r10001-p1-wb","slide":"s.png"}]})",
            "DataPrepPhaseChanged(int)");
        row(289, "0", R"({"progress":50,"presentationId":"up1"})",
            "uploadProgress(qlonglong,qlonglong,QString)");
        row(321, "2103", R"({"type":"line","shapeId":"l9","whiteboardId":"w1"})",
            "RemoteNewShape(ShapeRecord)");
        row(323, "2103", R"({"whiteboardId":"w1","shapeId":"l9"})", "RemoteUndo(BoardAction)");
        row(324, "2103", R"({"whiteboardId":"w1","shapeId":"l9"})", "RemoteRedo(BoardAction)");
        row(325, "2103", R"({"whiteboardId":"w1"})", "RemoteReset(BoardAction)");
        row(326, "2103", R"({"whiteboardId":"w1","shapesId":["l9"]})", "RemoteEraser(BoardAction)");
        row(327, "2103", R"({"shapes":[{"shapeId":"t1","whiteboardId":"w1","x":1,"y":2}]})",
            "RemoteShapeMove(TextMove)");
        row(352, "0",
            R"({"whiteboards":[{"whiteboardId":"w1","currentShapeId":"x","shapeList":[]}]})",
            "WhiteboardHistoryArrived(QVector<BoardHistory>)");
        row(385, "2103", R"({"sourceId":"2103","content":"hi","timestamp":1000})",
            "DirectShowChatMsg(QString,QString,int,int)");
        row(386, "2103",
            R"({"operatorUserName":"学生二","content":{"imageId":"i","slideUrl":"s","normalUrl":"n","timestamp":1700000000000}})",
            "ShowChatImageMsg(QVariant)");
        row(387, "0", R"({"operatorUserName":"学生二","content":"赞"})",
            "ShowChatSystemMsg(QString,QString,int,int)");
        row(417, "0", R"({"chatHistory":[{"messageType":385,"content":"x"}]})",
            "ShowChatMsg(QString,QString,int,int)");
        row(421, "0", R"({"imageId":"i","slideUrl":"s","mediumUrl":"m","normalUrl":"n"})",
            "sends 386");
        row(449, "0", R"({"roomId":"r10001"})", "sends 484");
        row(450, "0", R"({"roomId":"r10001"})", "sends 484");
        // A peer's seek, deletion or switch of a medium is only logged.
        row(451, "2103", R"({"mediaId":"r10001-audio","seek":5})",
            "log into DataManager::OnRemoteMediaSeek");
        row(452, "2103", R"({"mediaId":"r10001-audio","seek":5})",
            "log into DataManager::OnRemoteMediaSeek");
        row(453, "2103", R"({"mediaId":"r10001-audio"})", "log into DataManager::OnRemoteDelMedia");
        row(454, "2103", R"({"mediaId":"r10001-audio"})", "log into DataManager::OnRemoteDelMedia");
        row(455, "2103", R"({"mediaId":"r10001-audio"})",
            "log into DataManager::OnRemoteSwitchMedia");
        row(456, "0", R"({"mediaId":"r10001-audio"})", "DestroyAvPlayer()");
        row(480, "0", R"({"progress":1})", "log GetMediaTransProgress enter");
        row(481, "0", R"({"progress":1})", "log GetMediaTransProgress enter");
        row(482, "0", R"({"result":false})", "log GetMediaTransResult enter");
        row(483, "0", R"({"result":false})", "log GetMediaTransResult enter");
        // A raw string because the expected log text itself contains quotes.
        row(484, "0", R"({"medias":[{"mediaId":"m-new","type":"audio","url":"u"}]})",
            R"(log mediaId: "m-new")");
    }

    void eachTypeReachesItsHandler()
    {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, data);
        QFETCH(QString, effect);
        // Splits at the first space only: "log GetMediaTransResult enter" gives "log" and
        // "GetMediaTransResult enter". A signature such as "ShowNotice(int)" has no space, so it
        // becomes the kind as a whole and falls through to the last branch below.
        const QString kind = effect.section(QLatin1Char(' '), 0, 0);
        const QString detail = effect.section(QLatin1Char(' '), 1);
        LogCapture log;
        // Made for every row, but "sends 288" and the like name no signal and leave it
        // unconnected; only the last branch looks at it.
        EmissionCounter emitted(&m_teacher->data(), effect.toLatin1());
        const int sentBefore = kind == QLatin1String("sends") ? sent(detail.toInt()) : 0;
        const int likesBefore = m_teacher->data().m_dwLikeCount;
        // The message is handled asynchronously, so the capture, the counter and both earlier
        // counts must be in place by now, or a quick effect would be missed.
        inject(type, source, data);
        if (kind == QLatin1String("sends")) {
            QTRY_VERIFY(sent(detail.toInt()) > sentBefore);
        } else if (kind == QLatin1String("likes")) {
            // Compared exactly, unlike the other branches, which accept one effect or more.
            QTRY_COMPARE(m_teacher->data().m_dwLikeCount.load(), likesBefore + detail.toInt());
        } else if (kind == QLatin1String("log")) {
            QTRY_VERIFY2(LogCapture::contains(detail), qPrintable(detail));
        } else {
            // Checked before waiting, so a mistyped signature fails at once under its own name and
            // not as a timeout.
            QVERIFY2(emitted.connected(), qPrintable(effect));
            QTRY_VERIFY2(emitted.count() > 0, qPrintable(effect));
        }
    }
};

// Two classes in this source file use Q_OBJECT, so the moc output has to be included after them.
NVCLASS_TEST_MAIN(TestChannelDispatch)
#include "tst_channeldispatch.moc"
