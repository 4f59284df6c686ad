/*
 * Runs several LocalRtcEngine objects in one process over a shared temporary folder and checks
 * what each one reports about the others. A Client sets up an engine and joins a channel in its
 * constructor and releases it in its destructor. Reports arrive later, through the event loop, so
 * the tests wait with the QTRY macros for lines such as "peer 2102" in EngineReports. Video is
 * followed both through the VideoFrameSink of a canvas and through the LastFrameMap registered as
 * observer. A fresh folder for each run keeps clients of different tests from meeting.
 */
#include "EngineReports.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"
#include "platform/LastFrameMap.h"
#include "platform/LocalRtcEngine.h"

#include <QDir>
#include <QWidget>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

// One client's engine in the test's meeting folder.
struct Client
{
    // Declared first and so destroyed last: reports and frames, whose addresses the engine was
    // given, are gone before it. The destructor therefore calls Release while all three are still
    // alive.
    LocalRtcEngine engine;
    nvclass::test::EngineReports reports;
    LastFrameMap frames;

    // Returns with the join accepted but not yet reported, so a test that needs it done waits for
    // the "joined" line. When the QCOMPARE fails it leaves only this constructor, and the test
    // body goes on with a client that has not joined.
    Client(const QString& folder, qint64 uid, const QString& channel = QStringLiteral("房间 10001"))
    {
        engine.SetMeetingFolder(folder);
        engine.Create(QStringLiteral("local"), &reports);
        engine.EnableVideo();
        // The camera starts off, so no client sends frames until its test turns video on.
        engine.EnableLocalVideo(false);
        engine.RegisterVideoFrameObserver(&frames);
        QCOMPARE(engine.JoinChannel(QStringLiteral("key"), channel, uid), 0);
    }
    ~Client() { engine.Release(); }
};

} // namespace

// Local engines on one machine meet in a channel: each sees the others
// join, switch the camera, send frames and leave; a stranger that speaks
// nonsense on a channel's socket is cut off.
class TestLocalEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString folder() const { return m_folder->path(); }

private slots:
    // Qt Test calls this before every test function and every data row. Assigning the new folder
    // deletes the previous one, whose clients were locals of the finished test and are gone by
    // then.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void engineCallsNeedACreatedEngine()
    {
        LocalRtcEngine engine;
        QVERIFY(engine.JoinChannel(QStringLiteral("k"), QStringLiteral("r"), 1) != 0);
        nvclass::test::EngineReports reports;
        engine.Create(QStringLiteral("a"), &reports);
        // An empty channel name is refused, and the refusal leaves the engine able to join, as the
        // next call shows.
        QVERIFY(engine.JoinChannel(QStringLiteral("k"), QString(), 1) != 0);
        QCOMPARE(engine.JoinChannel(QStringLiteral("k"), QStringLiteral("r"), 1), 0);
        // A second join is refused while the first still holds, even for the same channel and uid.
        QVERIFY(engine.JoinChannel(QStringLiteral("k"), QStringLiteral("r"), 1) != 0);
        engine.Release();
    }

    // The engine carries no sound and sends a window uncompressed: what it
    // cannot do is refused, not reported as done.
    void whatTheEngineCannotDoIsRefused_data()
    {
        QTest::addColumn<QString>("call");
        // What the number means depends on the call: for "mute" 1 asks for silence, for "loopback"
        // 1 asks for sound, and for "hint" it is the hint itself.
        QTest::addColumn<int>("argument");
        QTest::addColumn<bool>("done");
        QTest::newRow("microphone muted") << "mute" << 1 << true;
        QTest::newRow("microphone sent") << "mute" << 0 << false;
        QTest::newRow("computer's sound off") << "loopback" << 0 << true;
        QTest::newRow("computer's sound sent") << "loopback" << 1 << false;
        QTest::newRow("no content hint") << "hint" << int(RtcContentHintNone) << true;
        QTest::newRow("motion preferred") << "hint" << int(RtcContentHintMotion) << false;
        QTest::newRow("unknown hint") << "hint" << 9 << false;
    }

    void whatTheEngineCannotDoIsRefused()
    {
        QFETCH(QString, call);
        QFETCH(int, argument);
        QFETCH(bool, done);
        Client client(folder(), 2101);
        int result = 0;
        if (call == QLatin1String("mute"))
            result = client.engine.MuteLocalAudioStream(argument != 0);
        else if (call == QLatin1String("loopback"))
            result = client.engine.EnableLoopbackRecording(argument != 0, QStringLiteral("mic"));
        else
            result = client.engine.SetScreenCaptureContentHint(argument);
        // Only zero means done; the test leaves open which nonzero code a refusal gives.
        QCOMPARE(result == 0, done);
    }

    void theLogIsItsOwnersOnly()
    {
        LocalRtcEngine engine;
        nvclass::test::EngineReports reports;
        engine.Create(QStringLiteral("local"), &reports);
        const QString path = folder() + QStringLiteral("/Agora.log");
        QCOMPARE(engine.SetLogFile(path), 0);
        engine.Release();
        // On Unix Qt repeats the owner's rights as the User flags when the owner is the one
        // asking, so these are masked out. Any group, other or execute right left over fails the
        // comparison.
        QCOMPARE(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
    }

    // The engine offers what the device check lists, no made-up device
    // where the system has none (these machines have no camera).
    void theEngineListsTheSystemsDevices_data()
    {
        // The engine and the device list number their device types with separate enums; each row
        // pairs the two values for one sort of device.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("microphones") << int(RtcEngineDevice::Microphone)
                                     << int(AvDeviceSource::Microphone);
        QTest::newRow("speakers") << int(RtcEngineDevice::Speaker) << int(AvDeviceSource::Speaker);
        QTest::newRow("cameras") << int(RtcEngineDevice::Camera) << int(AvDeviceSource::Camera);
    }

    void theEngineListsTheSystemsDevices()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        LocalRtcEngine engine;
        QStringList offered;
        for (const RtcEngineDevice& device : engine.Devices(type))
            offered << device.id;
        QStringList listed;
        for (const AvDevice& device : AvDeviceList::System().CurrentOrListNow().devices[kind])
            listed << device.id;
        // Compares the ids in order, so the engine must offer the same devices in the same
        // sequence as the list.
        QCOMPARE(offered, listed);
        // A device is in use exactly when there is one to use: with no camera listed, the id must
        // be empty.
        QCOMPARE(engine.DeviceInUse(type).isEmpty(), listed.isEmpty());
    }

    void participantsSeeEachOtherJoinSendAndLeave()
    {
        Client teacher(folder(), 2101);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("joined 房间 10001 2101")));
        auto student = std::make_unique<Client>(folder(), 2102);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("peer 2102")));
        QTRY_VERIFY(student->reports.Has(QStringLiteral("peer 2101")));
        // A channel of another name is another meeting.
        Client stranger(folder(), 2199, QStringLiteral("房间 20002"));
        QTRY_VERIFY(stranger.reports.Has(QStringLiteral("joined 房间 20002 2199")));

        const auto view = std::make_shared<VideoFrameSink>();
        // The canvas is set before the student's camera goes on, so the view is there for the
        // first frame.
        teacher.engine.SetupRemoteVideo(RtcVideoCanvas { 2102, view, 1 });
        student->engine.EnableLocalVideo(true);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("video 2102 on")));
        // Waiting for three frames shows a running stream, not a single picture.
        QTRY_VERIFY(view->FrameCount() >= 3);
        QVERIFY(teacher.reports.Has(QStringLiteral("first frame 2102 360x360")));
        QVERIFY(teacher.frames.LastFrame(2102));
        QVERIFY(!view->TakeFrame().isNull());

        // A muted participant's frames are no longer taken.
        teacher.engine.MuteRemoteVideoStream(2102, true);
        // Erased after the mute, so a frame found under 2102 later on could only have arrived in
        // spite of it.
        teacher.frames.Erase(2102);
        const quint64 shown = view->FrameCount();
        student->engine.EnableLocalVideo(false);
        // Waiting here runs the event loop, which gives frames already under way the chance to
        // arrive before the count is compared. It also shows that muting stops the frames but not
        // the reports about the participant.
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("video 2102 off")));
        QCOMPARE(view->FrameCount(), shown);
        QVERIFY(!teacher.frames.LastFrame(2102));

        // Destroying the client releases its engine, which the teacher sees as the student going
        // offline.
        student.reset();
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("offline 2102")));
        // Checked last, when both others have joined and one has left, so a report leaking between
        // channels has had time to show up.
        QVERIFY(!stranger.reports.Has(QStringLiteral("peer 2101")));
        QVERIFY(!stranger.reports.Has(QStringLiteral("peer 2102")));
    }

    void theOwnCameraShowsInThePreview()
    {
        Client teacher(folder(), 2101);
        const auto view = std::make_shared<VideoFrameSink>();
        teacher.engine.SetupLocalVideo(RtcVideoCanvas { 2101, view, 1 });
        teacher.engine.EnableLocalVideo(true);
        teacher.engine.StartPreview();
        // The preview needs no second participant: the teacher is alone in the channel here.
        QTRY_VERIFY(view->FrameCount() >= 2);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("own frame")));
        QCOMPARE(view->TakeFrame().size(), QSize(360, 360));
    }

    // While a window is shared, the own view shows it in the camera's place.
    void aSharedWindowShowsInThePreview()
    {
        QWidget window;
        // The size differs from the camera's 360x360, so the size of a frame alone tells which
        // source the view is showing.
        window.setFixedSize(200, 150);
        window.setStyleSheet(QStringLiteral("background: #1e90ff;"));
        window.show();
        // The window has to be on screen before it is captured, or there might be no content to
        // take.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Client teacher(folder(), 2101);
        const auto view = std::make_shared<VideoFrameSink>();
        teacher.engine.SetupLocalVideo(RtcVideoCanvas { 2101, view, 1 });
        teacher.engine.EnableLocalVideo(true);
        teacher.engine.StartPreview();
        QTRY_COMPARE(view->TakeFrame().size(), QSize(360, 360));
        // With an empty rectangle the whole window is sent, so the frames are expected at 200x150.
        QCOMPARE(teacher.engine.StartScreenCaptureByWindowId(qint64(window.winId()), QRect(), {}), 0);
        QTRY_COMPARE(view->TakeFrame().size(), window.size());
        QCOMPARE(teacher.engine.StopScreenCapture(), 0);
        // The camera picture comes back by itself, with no new StartPreview or EnableLocalVideo.
        QTRY_COMPARE(view->TakeFrame().size(), QSize(360, 360));
    }

    void anAudienceSendsNoVideo()
    {
        Client teacher(folder(), 2101);
        Client listener(folder(), 2107);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("peer 2107")));
        listener.engine.SetChannelProfile(RtcProfileLiveBroadcasting);
        listener.engine.SetClientRole(RtcRoleAudience);
        // Turning the camera on as audience must not announce video to the others; the wish is
        // kept and takes effect with the broadcaster role below.
        listener.engine.EnableLocalVideo(true);
        listener.engine.SetClientRole(RtcRoleBroadcaster);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("video 2107 on")));
        // One line only: an announcement made while still audience could show up here as a second
        // one.
        QCOMPARE(teacher.reports.lines.count(QStringLiteral("video 2107 on")), 1);
    }

    void reportsOfAnEarlierJoinAreDropped()
    {
        Client teacher(folder(), 2101);
        // No event loop runs between the join in the constructor and this leave, so a report of
        // the first join that waits for the loop is still outstanding.
        teacher.engine.LeaveChannel();
        teacher.engine.JoinChannel(QStringLiteral("k"), QStringLiteral("r2"), 2101);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("joined r2 2101")));
        // The whole list is compared, so neither the first channel's "joined" line nor any report
        // of leaving it may appear.
        QCOMPARE(teacher.reports.lines, QStringList { "joined r2 2101" });
    }

    void malformedMessagesEndTheConnection_data()
    {
        QTest::addColumn<QByteArray>("message");
        // The bytes of a row are the first thing sent on a new connection, with no greeting ahead
        // of them.
        QTest::newRow("a length beyond any frame") << QByteArray::fromHex("7fffffff00");
        QTest::newRow("a frame before the greeting") << QByteArray::fromHex("0000000103");
        QTest::newRow("an unknown kind") << QByteArray::fromHex("0000000109");
    }

    void malformedMessagesEndTheConnection()
    {
        QFETCH(QByteArray, message);
        // Created before the client so that it outlives it and sees everything logged during the
        // test.
        nvclass::test::LogCapture log;
        Client teacher(folder(), 2101);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("joined 房间 10001 2101")));
        // The name of the channel's directory is up to the engine, so it is looked up instead of
        // built from the channel name. The test relies on there being exactly one.
        const QStringList channels = QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(channels.size(), 1);
        QLocalSocket stranger;
        // Inside the channel's directory a participant's socket carries its uid as name.
        stranger.connectToServer(folder() + QLatin1Char('/') + channels.first() + "/2101");
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write(message);
        stranger.flush();
        // The stranger never disconnects by itself, so reaching this state means the teacher's
        // engine closed the connection.
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QVERIFY(log.contains(QStringLiteral("the connection ends")));
        // The stranger never became a participant, so cutting it off must not be reported as
        // someone leaving.
        QVERIFY(!teacher.reports.Has(QStringLiteral("offline -1")));
        // The channel still works.
        Client student(folder(), 2102);
        QTRY_VERIFY(teacher.reports.Has(QStringLiteral("peer 2102")));
    }
};

// The shared-window test creates a QWidget, which needs a QApplication to exist before any test
// runs.
NVCLASS_TEST_MAIN(TestLocalEngine)
#include "tst_localengine.moc"
