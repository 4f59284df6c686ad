/*
 * Drives the RtcEngineProxy singleton over a RecordingRtcEngine and compares the engine calls it
 * makes, by name, order and arguments. A test joins, usually clears the calls the join made, acts
 * on the proxy and reads the record again; scripted answers make the engine refuse. Reports go the
 * other way, raised on the engine's event interface and gathered as text by the receiver. The
 * proxy outlives the single test, so init and cleanup must put back its setup source, receiver and
 * engine each time.
 */
#include "TestEnv.h"

#include "platform/ChannelEventReceiver.h"
#include "platform/RecordingRtcEngine.h"
#include "platform/RtcEngineProxy.h"

#include <QThread>

#include <memory>

namespace {

// The Player's side of the proxy: what it was told, in order.
class Receiver : public ChannelEventReceiver
{
public:
    // One list for all kinds of report, so a single comparison checks their order across kinds as
    // well.
    QStringList events;
    void didUserJoin(unsigned uid) override { events << QStringLiteral("join %1").arg(uid); }
    void onUserOffline(unsigned uid) override { events << QStringLiteral("offline %1").arg(uid); }
    void didLocalVideoEnable() override { events << QStringLiteral("local video"); }
    void onFirstRemoteVideoDecoded(unsigned uid) override
    {
        events << QStringLiteral("first frame %1").arg(uid);
    }
    void onEngineError(int code) override { events << QStringLiteral("error %1").arg(code); }
    void onEngineWarning(int code) override { events << QStringLiteral("warning %1").arg(code); }
    void onUserEnableVideo(bool enabled, unsigned uid) override
    {
        // The flag prints as 1 or 0 and the uid goes first, although the method takes it last:
        // true for 2102 gives "video 2102 1".
        events << QStringLiteral("video %1 %2").arg(uid).arg(enabled);
    }
    void onUserMuteVideo(bool muted, unsigned uid) override
    {
        events << QStringLiteral("muted %1 %2").arg(uid).arg(muted);
    }
};

const QString kLog = QStringLiteral("/home/u/Documents/NvClass/Agora.log");

} // namespace

// The proxy over a recording engine: the engine is made and configured in a
// fixed order when a call first needs it, dropped at each leave; the
// switches skip an engine already in the wanted state; the reports reach
// the one receiver.
class TestEngineProxy : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingRtcEngine> m_engine;
    // The proxy is handed this object's address at each configuration; cleanup has it forgotten
    // again.
    Receiver m_receiver;
    RtcEngineProxy::Setup m_setup;

    // One proxy for the whole run: a state left in it by one test is there for the next.
    RtcEngineProxy& proxy() { return RtcEngineProxy::Instance(); }

    // Configuring comes first, since StartVideo joins with these values. The own uid is thereby
    // 2101 in the tests that use this, and 2102 stands for another participant.
    void join()
    {
        proxy().ConfigWithAppId(QStringLiteral("app"), QStringLiteral("key-r1-2101"),
            QStringLiteral("房间1"), 2101, &m_receiver);
        QVERIFY(proxy().StartVideo());
    }

private slots:
    void init()
    {
        m_engine = std::make_unique<RecordingRtcEngine>();
        RtcEngine::SetInstance(m_engine.get());
        // Set anew each time, since tests change the flags and the object is shared by all of
        // them.
        m_setup = RtcEngineProxy::Setup { false, false, kLog };
        // The lambda reads m_setup when the proxy asks, not now, so a test may still change the
        // flags before it joins.
        proxy().SetSetupSource([this] { return m_setup; });
        m_receiver.events.clear();
    }

    void cleanup()
    {
        // The leave comes first, because it still calls the engine: with the engine reset before
        // it, the proxy would leave on a destroyed object.
        proxy().LeaveChannel();
        proxy().ForgetReceiver(&m_receiver);
        m_engine.reset();
    }

    void theEngineIsMadeInOrderAtTheJoin_data()
    {
        // From row to row one flag changes: the live room turns the profile from 0 to 1, the
        // audience turns the role from 1 to 2.
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("audience");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("role");
        QTest::newRow("communication room, broadcaster") << false << false << 0 << 1;
        QTest::newRow("live room, broadcaster") << true << false << 1 << 1;
        QTest::newRow("live room, audience") << true << true << 1 << 2;
    }

    void theEngineIsMadeInOrderAtTheJoin()
    {
        QFETCH(bool, live);
        QFETCH(bool, audience);
        QFETCH(int, profile);
        QFETCH(int, role);
        // Must be set before join, which makes the engine from these flags.
        m_setup.liveRoom = live;
        m_setup.audience = audience;
        join();
        const QList<RecordingRtcEngine::Call> calls = m_engine->Calls();
        const QStringList expected { "Create", "SetChannelProfile", "SetClientRole",
            "SetVideoEncoderConfiguration", "EnableAudioVolumeIndication",
            "EnableWebSdkInteroperability", "EnableDualStreamMode", "EnableLocalVideo",
            "MuteLocalAudioStream", "EnableVideo", "EnableAudio", "SetLogFile", "JoinChannel",
            "RegisterVideoFrameObserver" };
        // The whole sequence is compared first, because the indices below rest on it: 0 is Create,
        // 11 SetLogFile, 12 JoinChannel. A mismatch ends the test before any index is used.
        QCOMPARE(m_engine->Operations(), expected);
        QCOMPARE(calls[0].arguments, QVariantList { "app" });
        QCOMPARE(calls[1].arguments, QVariantList { profile });
        QCOMPARE(calls[2].arguments, QVariantList { role });
        // The outer parentheses keep the commas within the braces from splitting the macro's
        // arguments; lists of a single value do without.
        QCOMPARE(calls[3].arguments, (QVariantList { QSize(360, 360), 24, 0, 0 }));
        QCOMPARE(calls[4].arguments, (QVariantList { 300, 3, true }));
        QCOMPARE(calls[5].arguments, QVariantList { true });
        QCOMPARE(calls[6].arguments, QVariantList { true });
        // Camera off and microphone muted: the state from which the proxy's switches count, so a
        // first "off" or "mute" needs no call.
        QCOMPARE(calls[7].arguments, QVariantList { false });
        QCOMPARE(calls[8].arguments, QVariantList { true });
        QCOMPARE(calls[11].arguments, QVariantList { kLog });
        // Texts stay text whatever their script.
        QCOMPARE(calls[12].arguments,
            (QVariantList { "key-r1-2101", QStringLiteral("房间1"), qint64(2101) }));
        QVERIFY(m_engine->Events());
    }

    void aRefusedJoinRegistersNoObserver()
    {
        // The answer is scripted before StartVideo, which makes the join call. join() is no use
        // here, as it expects success.
        m_engine->SetAnswer(QStringLiteral("JoinChannel"), -17);
        proxy().ConfigWithAppId(
            QStringLiteral("app"), QStringLiteral("k"), QStringLiteral("r1"), 7, &m_receiver);
        QVERIFY(!proxy().StartVideo());
        // In a successful join the observer is registered right after JoinChannel, so a refusal
        // must end the sequence before it.
        QVERIFY(!m_engine->Operations().contains(QStringLiteral("RegisterVideoFrameObserver")));
    }

    void aLeaveDropsTheEngineAndTheNextCallMakesItAnew()
    {
        join();
        // Leaves only the calls of the leave in the record, without the fourteen of the join.
        m_engine->ClearCalls();
        QVERIFY(proxy().LeaveChannel());
        // The views are unbound and the preview stopped while the channel is still joined; Release
        // comes last, as nothing may be called on the engine after it.
        QCOMPARE(m_engine->Operations(),
            QStringList({ "SetupRemoteVideo", "SetupLocalVideo", "StopPreview", "LeaveChannel",
                "Release" }));
        QVERIFY(!m_engine->Events());
        m_engine->ClearCalls();
        // Leaving twice counts as success, while SetClientRole reports failure without an engine.
        // Neither makes a new one, as the empty record shows.
        QVERIFY(proxy().LeaveChannel()); // no engine: nothing happens
        QVERIFY(!proxy().SetClientRole(true)); // only on an existing engine
        QVERIFY(m_engine->Calls().isEmpty());

        // The role of the next engine is the lesson's at that moment.
        m_setup.liveRoom = true;
        // Changed only after the leave, so the second engine must take role 2 from a fresh look at
        // the setup, not from the first join.
        m_setup.audience = true;
        join();
        const QList<RecordingRtcEngine::Call> calls = m_engine->Calls();
        QCOMPARE(calls[0].operation, QStringLiteral("Create"));
        QCOMPARE(calls[2].operation, QStringLiteral("SetClientRole"));
        QCOMPARE(calls[2].arguments, QVariantList { 2 });
    }

    // Each step: the switch called, whether the engine was asked, and the
    // engine's answer.
    void theSwitchesSkipAnUnchangedState_data()
    {
        // The lists run side by side, one entry a step. First row, camera off at the start: false
        // asks nothing, true asks, true again does not, false asks.
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<QList<bool>>("values");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<bool>>("asked");
        QTest::addColumn<QList<bool>>("results");
        QTest::newRow("camera: off after creation is no call")
            << "camera" << QList<bool> { false, true, true, false } << QList<int> { 0, 0, 0, 0 }
            << QList<bool> { false, true, false, true } << QList<bool> { true, true, true, true };
        QTest::newRow("microphone: muted after creation is no call")
            << "mute" << QList<bool> { true, false, false, true } << QList<int> { 0, 0, 0, 0 }
            << QList<bool> { false, true, false, true } << QList<bool> { true, true, true, true };
        // After the answer -1 the camera still counts as off, so the same true is no repetition
        // and reaches the engine again, this time with 0.
        QTest::newRow("a refused switch keeps the state and is tried again")
            << "camera" << QList<bool> { true, true } << QList<int> { -1, 0 }
            << QList<bool> { true, true } << QList<bool> { false, true };
        QTest::newRow("a refused unmute keeps the microphone muted")
            << "mute" << QList<bool> { false, false } << QList<int> { -5, 0 }
            << QList<bool> { true, true } << QList<bool> { false, true };
    }

    void theSwitchesSkipAnUnchangedState()
    {
        QFETCH(QString, switchName);
        QFETCH(QList<bool>, values);
        QFETCH(QList<int>, answers);
        QFETCH(QList<bool>, asked);
        QFETCH(QList<bool>, results);
        join();
        const QString operation = switchName == QLatin1String("camera")
            ? QStringLiteral("EnableLocalVideo")
            : QStringLiteral("MuteLocalAudioStream");
        for (int i = 0; i < values.size(); ++i) {
            // Cleared at each step, so that an earlier step's call, or the join's own, is not
            // taken for this one's.
            m_engine->ClearCalls();
            m_engine->SetAnswer(operation, answers[i]);
            const bool result = switchName == QLatin1String("camera")
                ? proxy().EnableLocalVideo(values[i])
                : proxy().MuteLocalAudioStream(values[i]);
            // A skipped switch reports true as well: the wanted state is there already.
            QCOMPARE(result, results[i]);
            QCOMPARE(m_engine->Operations().contains(operation), asked[i]);
        }
    }

    // Stale switch states of an earlier engine do not carry over: a new
    // engine starts with the camera off and the microphone muted.
    void aNewEngineStartsWithTheCameraOffAndTheMicrophoneMuted()
    {
        join();
        QVERIFY(proxy().EnableLocalVideo(true));
        QVERIFY(proxy().MuteLocalAudioStream(false));
        proxy().LeaveChannel();
        join();
        m_engine->ClearCalls();
        // Had the first engine's states been kept, both switches would look unchanged, and the
        // record would stay empty.
        QVERIFY(proxy().EnableLocalVideo(true));
        QVERIFY(proxy().MuteLocalAudioStream(false));
        QCOMPARE(m_engine->Operations(),
            QStringList({ "EnableLocalVideo", "MuteLocalAudioStream" }));
    }

    // Clearing the own view switches the camera off and mutes the
    // microphone; another participant's view keeps them as they are.
    void clearingTheOwnViewStopsTheOwnMedia()
    {
        join();
        QVERIFY(proxy().EnableLocalVideo(true));
        QVERIFY(proxy().MuteLocalAudioStream(false));
        QCOMPARE(proxy().VideoState(), int(RtcEngineProxy::LocalMediaSending));
        // A negative uid is refused, whereas 2102 is accepted although no view was ever set for
        // it.
        QVERIFY(!proxy().ClearRenderView(-1));
        QVERIFY(proxy().ClearRenderView(2102));
        QCOMPARE(proxy().AudioState(), int(RtcEngineProxy::LocalMediaSending));
        // Only the own uid from the join touches the own media; both states go from sending to
        // stopped.
        QVERIFY(proxy().ClearRenderView(2101));
        QCOMPARE(proxy().VideoState(), int(RtcEngineProxy::LocalMediaStopped));
        QCOMPARE(proxy().AudioState(), int(RtcEngineProxy::LocalMediaStopped));
        QVERIFY(!proxy().FetchRenderView(2101));
    }

    void videoIsBoundOnlyToAView_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("cameraOn");
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<bool>("view");
        QTest::addColumn<QStringList>("operations");
        // EnableLocalVideo is expected although the test has switched the camera on already:
        // binding the own view asks the engine again, where the plain switch would skip the call.
        QTest::newRow("own video, camera on")
            << true << true << qint64(2101) << true
            << QStringList { "SetupLocalVideo", "EnableLocalVideo", "StartPreview" };
        QTest::newRow("own video, camera off") << true << false << qint64(2101) << true
                                               << QStringList {};
        QTest::newRow("own video, negative uid") << true << true << qint64(-1) << true
                                                 << QStringList {};
        QTest::newRow("own video, no view") << true << true << qint64(2101) << false
                                            << QStringList {};
        QTest::newRow("a participant's video") << false << false << qint64(2102) << true
                                               << QStringList { "SetupRemoteVideo" };
        QTest::newRow("a participant's, no view") << false << false << qint64(2102) << false
                                                  << QStringList {};
    }

    void videoIsBoundOnlyToAView()
    {
        QFETCH(bool, local);
        QFETCH(bool, cameraOn);
        QFETCH(qint64, uid);
        QFETCH(bool, view);
        QFETCH(QStringList, operations);
        join();
        // Without this the camera stays off, as every join leaves it.
        if (cameraOn)
            proxy().EnableLocalVideo(true);
        m_engine->ClearCalls();
        // Without a view the sink is a null pointer, for which no engine call may be made.
        const auto sink = view ? std::make_shared<VideoFrameSink>() : nullptr;
        if (local)
            proxy().RenderLocalVideo(uid, sink);
        else
            proxy().RenderRemoteVideo(uid, sink);
        QCOMPARE(m_engine->Operations(), operations);
        // Pointers are compared: the engine must hold this very sink, not another one. Rows that
        // bind nothing have no view to ask for.
        if (!operations.isEmpty())
            QCOMPARE(local ? m_engine->LocalView() : m_engine->RemoteView(uid), sink);
    }

    void aWindowIsSharedWithItsOptions_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<QStringList>("operations");
        // Loopback recording takes the microphone's name, but the device in use is known by its
        // id, so the id is asked for first and then looked up in the device list.
        const QStringList soundCalls { "DeviceInUse", "Devices", "EnableLoopbackRecording" };
        QTest::newRow("sound and smooth video")
            << true << true
            << (QStringList { "StartScreenCaptureByWindowId" } + soundCalls
                   + QStringList { "SetScreenCaptureContentHint" });
        QTest::newRow("neither: the capture alone")
            << false << false << QStringList { "StartScreenCaptureByWindowId" };
    }

    void aWindowIsSharedWithItsOptions()
    {
        QFETCH(bool, sound);
        QFETCH(bool, smooth);
        QFETCH(QStringList, operations);
        join();
        // The id in use must also be in this list, or "mic-0" could not be turned into the name
        // expected below.
        m_engine->SetDevices(RtcEngineDevice::Microphone,
            { { 0, 0, QStringLiteral("mic-0"), QStringLiteral("内置麦克风") } });
        m_engine->SetDeviceInUse(RtcEngineDevice::Microphone, QStringLiteral("mic-0"));
        m_engine->ClearCalls();
        QVERIFY(proxy().StartScreenShare(0x2a00007, sound, smooth));
        QCOMPARE(m_engine->Operations(), operations);
        const QList<RecordingRtcEngine::Call> calls = m_engine->Calls();
        QCOMPARE(calls.first().arguments,
            (QVariantList { qint64(0x2a00007), QRect(), 0, QSize(0, 0), 15 }));
        // Index 3 follows the capture at 0 and the two device lookups at 1 and 2. Without sound
        // the record ends after the capture, so the index is used only here.
        if (sound)
            QCOMPARE(calls[3].arguments, (QVariantList { true, QStringLiteral("内置麦克风") }));

        m_engine->ClearCalls();
        QVERIFY(proxy().StopScreenCapture());
        // The same four calls in both rows: loopback is switched off even when the share began
        // without sound, and before the capture stops.
        QCOMPARE(m_engine->Operations(),
            QStringList(
                { "DeviceInUse", "Devices", "EnableLoopbackRecording", "StopScreenCapture" }));
        QCOMPARE(m_engine->Calls()[2].arguments,
            (QVariantList { false, QStringLiteral("内置麦克风") }));
    }

    void reportsReachTheReceiverUntilItGoes()
    {
        join();
        RtcEngineEvents* events = m_engine->Events();
        // The own join arrives through the same receiver method as another's, so 2101 shows up as
        // "join 2101"; the channel and the elapsed time are dropped.
        events->OnJoinChannelSuccess(QStringLiteral("r1"), 2101, 12);
        events->OnRemoteUserJoined(2102, 40);
        events->OnRemoteVideoEnabled(true, 2102);
        events->OnFirstRemoteVideoDecoded(2102, QSize(360, 360), 80);
        events->OnRemoteVideoMuted(true, 2102);
        events->OnFirstLocalVideoFrame(QSize(360, 360), 90);
        events->OnEngineWarning(104);
        events->OnEngineError(17);
        events->OnRemoteUserOffline(2102, 0);
        QCOMPARE(m_receiver.events,
            QStringList({ "join 2101", "join 2102", "video 2102 1", "first frame 2102",
                "muted 2102 1", "local video", "warning 104", "error 17", "offline 2102" }));
        // The engine and its event interface stay; only the receiver is gone. A further report
        // must be swallowed, and the count stays at 9.
        proxy().ForgetReceiver(&m_receiver);
        events->OnRemoteUserJoined(2103, 50);
        QCOMPARE(m_receiver.events.size(), 9);
    }

    // Run under the sanitizers, this catches an unguarded access between
    // the video threads that write the map and the GUI thread's clean-up.
    void framesAreStampedFromOtherThreads()
    {
        join();
        // Atomic because the clock is read on the sending thread as well as set on this one.
        std::atomic<qint64> now { 1000 };
        proxy().LastFrames().SetClock([&now] { return now.load(); });
        const QImage frame(8, 8, QImage::Format_RGB32);
        // The uids go round from 2100 to 2103, so the sender keeps writing the entries that this
        // thread reads and erases.
        QThread* sender = QThread::create([this, &frame] {
            for (int i = 0; i < 2000; ++i)
                m_engine->RaiseRemoteFrame(2100 + i % 4, frame);
        });
        sender->start();
        // Nothing is compared in here, since what the map holds depends on how the threads
        // interleave.
        while (!sender->isFinished()) {
            proxy().LastFrames().LastFrame(2101);
            proxy().LastFrames().Erase(2102);
            proxy().LastFrames().Clear();
        }
        // A QThread must have ended before it is deleted.
        sender->wait();
        delete sender;
        // With the sender gone the outcome is certain: earlier stamps are 1000, so 1011 can only
        // come from the frame raised next.
        now = 1011;
        m_engine->RaiseRemoteFrame(2103, frame);
        QCOMPARE(proxy().LastFrames().LastFrame(2103), std::optional<qint64>(1011));
        proxy().LastFrames().Erase(2103);
        QVERIFY(!proxy().LastFrames().LastFrame(2103));
        // The clock set above refers to a local variable, while the proxy lives on after this
        // test, so a clock that needs nothing from here takes its place.
        proxy().LastFrames().SetClock([] { return QDateTime::currentSecsSinceEpoch(); });
    }
};

NVCLASS_TEST_MAIN_CORE(TestEngineProxy)
#include "tst_engineproxy.moc"
