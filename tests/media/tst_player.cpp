#include "FreshWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/AppNativeProperty.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/NoticeCodes.h"
#include "core/PeerText.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "media/Player.h"
#include "media/PlayerItem.h"
#include "media/ScreenShare.h"
#include "media/TeacherInfo.h"
#include "platform/AvDeviceList.h"
#include "platform/MemorySystemVolume.h"
#include "platform/RecordingRtcEngine.h"
#include "platform/RtcEngineProxy.h"
#include "platform/UserDefaults.h"
#include "widgets/DPIWidget4RoundPixmap.h"
#include "window/MainWindow.h"
#include "window/titlebar/UserGuideWidget.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <memory>

namespace {

constexpr int kTeacher = 2101;
constexpr int kStudent = 2102;
constexpr int kOtherStudent = 2103;
constexpr int kThirdStudent = 2104;

// The system's device list, made on its own thread from the sound server
// and the cameras: on a busy machine it takes seconds.
constexpr int kDeviceListMs = 20000;

// The tool bar as the media panes reach it: every call recorded.
class FakeMenuBar : public QWidget
{
    Q_OBJECT
signals:
    void UpdateUIByPermission(int permission);
    void UpdateVolumInfo();
    void HidePopUpWidget();
    void ButtonWithCmdPress();
public slots:
    void UpdateUIByStates(int) { }
    void SetupLayout(QWidget*) { calls << QStringLiteral("layout"); }
    void SetTalkMode(int) { }
    void InitUI() { }
    void OnDeviceManagerEnum() { calls << QStringLiteral("devices"); }
    void BeginRecord() { calls << QStringLiteral("record"); }
    void ShowAVTestDialog() { calls << QStringLiteral("device check"); }
    void ApplyMicrophone() { calls << QStringLiteral("microphone"); }
    void OnDefaultDeviceChanged(int, const QString&) { }
    void SetMediaConnected(bool connected)
    {
        calls << (connected ? QStringLiteral("media back") : QStringLiteral("media down"));
    }

public:
    FakeMenuBar()
    {
        connect(this, &FakeMenuBar::UpdateVolumInfo, [this] { calls << "volumes"; });
    }
    QStringList calls;
};

} // namespace

// The Player over a recording engine in a classroom of a real main window:
// the join and the first steps after the own join, the role and microphone
// switches, the system volumes, the tiles as cameras go on and off and the
// user hides and shows a participant, the frame watchdog, the layout by the
// number of tiles, the teacher panel, window sharing and the clean-up.
class TestPlayer : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingRtcEngine> m_engine;
    std::unique_ptr<MemorySystemVolume> m_volume;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<FakeMenuBar> m_menu;
    std::unique_ptr<nvclass::test::LogCapture> m_log;
    std::atomic<qint64> m_now { 100000 };

    DataManager* data() { return Nexus::GetDataManager(); }
    Player& player() { return m_window->Right().PlayerPane(); }
    ProfileSettings& settings() { return *Nexus::GetSettings(); }

    UserInfoPtr seat(int uid, int role, const QString& name)
    {
        auto user = UserInfoPtr::create();
        user->m_dwUid = uid;
        user->m_dwRole = role;
        user->m_strUserName = name;
        user->m_dwActionStatus = ActionCameraOff;
        data()->PutUser(user);
        return user;
    }

    // The participant's camera as the data layer reports it.
    UserInfoPtr camera(int uid, bool on, bool screenShare = false)
    {
        const UserInfoPtr user = data()->ChangeUser(uid, [&](UserInfo& record) {
            record.m_dwActionStatus = on ? ActionCameraOn : ActionCameraOff;
            record.m_bScreenShareStatus = screenShare;
        });
        emit player().CameraStatusChanged(user, screenShare);
        return user;
    }

    // A tile shows once its video is bound, after the current event.
    PlayerItem* openTile(int uid)
    {
        camera(uid, true);
        if (!QTest::qWaitFor(
                [&] { return player().Tile(uid) && player().Tile(uid)->NativeView(); }))
            return nullptr;
        return player().Tile(uid);
    }

    void enterLesson()
    {
        data()->m_dwUserId = kTeacher;
        data()->m_dwUserRole = RoleTeacher;
        data()->m_strRoomId = QStringLiteral("r10001");
        data()->m_strAppId = QStringLiteral("nvclass-local");
        data()->m_strChannelKey = QStringLiteral("key-r10001-2101");
        data()->m_strTeacherId = QString::number(kTeacher);
        data()->m_strTeacherName = QStringLiteral("王老师");
        seat(kTeacher, RoleTeacher, QStringLiteral("王老师"));
        seat(kStudent, RoleStudent, QStringLiteral("李同学"));
        seat(kOtherStudent, RoleStudent, QStringLiteral("张同学"));
        seat(kThirdStudent, RoleStudent, QStringLiteral("赵同学"));
        m_window->resize(1366, 768);
        m_window->show();
        Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
    }

    void ownJoin()
    {
        m_engine->Events()->OnJoinChannelSuccess(QStringLiteral("r10001"), kTeacher, 0);
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/player.ini"));
        Timings::Instance().deviceReportDelayMs = 20;
        Timings::Instance().fullScreenDelayMs = 10;
    }

    void init()
    {
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_engine = std::make_unique<RecordingRtcEngine>();
        RtcEngine::SetInstance(m_engine.get());
        m_volume = std::make_unique<MemorySystemVolume>();
        SystemVolume::SetInstance(m_volume.get());
        m_window = nvclass::test::FreshMainWindow();
        m_menu = std::make_unique<FakeMenuBar>();
        Nexus::SetPane(Nexus::Pane::MenuBar, m_menu.get());
        RtcEngineProxy::Instance().LastFrames().SetClock([this] { return m_now.load(); });
        RtcEngineProxy::Instance().LastFrames().Clear();
        enterLesson();
        // Before the device list is in, the own join's steps wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(AvDeviceList::System().Current().listed, kDeviceListMs);
    }

    void cleanup()
    {
        m_window.reset(); // releases the registry
        m_menu.reset();
        m_engine.reset();
        m_volume.reset();
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    // A key the media server refuses is shown; other engine errors are
    // only logged.
    void aRefusedMediaKeyIsShown_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("shown");
        QTest::newRow("key refused") << int(RtcErrInvalidToken) << 1;
        QTest::newRow("other error") << -17 << 0;
    }

    void aRefusedMediaKeyIsShown()
    {
        QFETCH(int, code);
        QFETCH(int, shown);
        QSignalSpy notices(&m_window->Middle(), &MiddleArea::ShowMsgNotifyWidget);
        m_engine->Events()->OnEngineError(code);
        QCOMPARE(notices.count(QList<QVariant> { int(NoticeMediaKeyRefused) }), shown);
        QCOMPARE(notices.size(), shown);
    }

    // A lost media channel is told once, however often the engine reports
    // it, and the tool bar says it is down until the engine has joined
    // again by itself. That join takes none of the lesson's first steps
    // again: they would mute the microphone the user opened.
    void aLostChannelIsToldOnceUntilItIsBack()
    {
        ownJoin();
        player().OnMuteLocalAudio(0);
        QSignalSpy notices(&m_window->Middle(), &MiddleArea::ShowMsgNotifyWidget);
        m_menu->calls.clear();
        m_engine->ClearCalls();
        m_engine->Events()->OnEngineError(RtcErrConnectionLost);
        m_engine->Events()->OnEngineError(RtcErrConnectionLost);
        QCOMPARE(notices.count(QList<QVariant> { int(NoticeMediaLost) }), 1);
        QCOMPARE(m_menu->calls, QStringList { "media down" });

        ownJoin();
        QCOMPARE(m_menu->calls, (QStringList { "media down", "media back" }));
        QCOMPARE(m_engine->Operations(), QStringList());
        QCOMPARE(notices.size(), 1);

        // Lost again: told again; a lesson left meanwhile starts the next
        // one with a tool bar that says nothing is down.
        m_engine->Events()->OnEngineError(RtcErrConnectionLost);
        QCOMPARE(notices.count(QList<QVariant> { int(NoticeMediaLost) }), 2);
        player().OnCleanUp();
        QCOMPARE(m_menu->calls, (QStringList { "media down", "media back", "media down", "media back" }));
    }

    // The key fetched with a renewed classroom connection reaches the engine.
    void aRenewedMediaKeyReachesTheEngine()
    {
        m_engine->ClearCalls();
        emit data()->MediaKeyRenewed(QStringLiteral("key-r10001-2101-renewed"));
        QTRY_COMPARE(m_engine->Operations(), QStringList { "RenewToken" });
        QCOMPARE(m_engine->Calls().first().arguments, QVariantList { "key-r10001-2101-renewed" });
    }

    void theLessonsChannelIsJoinedWithItsKey()
    {
        const QList<RecordingRtcEngine::Call> calls = m_engine->Calls();
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.first().arguments, QVariantList { "nvclass-local" });
        const int join = m_engine->Operations().indexOf(QStringLiteral("JoinChannel"));
        QVERIFY(join > 0);
        QCOMPARE(calls[join].arguments,
            (QVariantList { "key-r10001-2101", "r10001", qint64(kTeacher) }));
        QVERIFY(!player().Teacher().isHidden());
    }

    // What the own join brings, by role and by what the process did before.
    void theOwnJoinStartsTheFirstSteps_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("lastChannel");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<QString>("channelAfter");
        const QStringList always { "microphone", "volumes", "devices" };
        QTest::newRow("teacher: the device check, once per process")
            << int(RoleTeacher) << false << false << QString()
            << (QStringList { "device check" } + always) << false << QString();
        QTest::newRow("teacher, check offered before")
            << int(RoleTeacher) << false << true << QString() << always << false << QString();
        QTest::newRow("first-run student: the invitation")
            << int(RoleStudent) << true << false << QString() << always << true << QString();
        QTest::newRow("student who ran before: nothing")
            << int(RoleStudent) << false << false << QString() << always << false << QString();
        QTest::newRow("back in the room of the last recording")
            << int(RoleStudent) << false << true << "r10001" << (QStringList { "record" } + always)
            << false << "r10001";
        QTest::newRow("another room forgets the last recording")
            << int(RoleStudent) << false << true << "r20002" << always << false << QString();
    }

    void theOwnJoinStartsTheFirstSteps()
    {
        QFETCH(int, role);
        QFETCH(bool, firstRun);
        QFETCH(bool, offered);
        QFETCH(QString, lastChannel);
        QFETCH(QStringList, calls);
        QFETCH(bool, notice);
        QFETCH(QString, channelAfter);
        data()->m_dwUserRole = role;
        AppNativeProperty::SetUserGuideCode(role, 1); // its guide was seen before
        settings().m_bFirstRun = firstRun;
        settings().m_bDeviceCheckOffered = offered;
        settings().m_strLastRecordChannel = lastChannel;
        settings().m_bRecording = false;
        QSignalSpy notices(&m_window->Middle(), &MiddleArea::ShowMsgNotifyWidget);
        QSignalSpy report(Nexus::GetDownldManager(), &DownldManager::DeviceInfoReport);
        QSignalSpy cameras(Nexus::Instance(), &Nexus::GetAllUserCameraStatus);
        m_menu->calls.clear();
        ownJoin();
        QCOMPARE(m_menu->calls, calls);
        QCOMPARE(
            notices.count(QList<QVariant> { int(NoticeDeviceCheckInvitation) }), notice ? 1 : 0);
        QCOMPARE(settings().m_strLastRecordChannel.get(), channelAfter);
        QCOMPARE(cameras.size(), 1);
        QVERIFY(m_log->contains(QStringLiteral("into OnRenderUserGuide")));
        QVERIFY(report.wait());
        QCOMPARE(report.first(), (QList<QVariant> { "r10001", kTeacher }));

        // A later join in the same process offers nothing again.
        m_menu->calls.clear();
        ownJoin();
        QVERIFY(!m_menu->calls.contains(QStringLiteral("device check")));
    }

    // A side's first lesson shows its guide, and the device check (or the
    // invitation to it) waits until the guide is put away; a lesson left
    // meanwhile takes both with it.
    void theDeviceCheckWaitsForTheFirstGuide_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("leave");
        QTest::newRow("teacher") << int(RoleTeacher) << false;
        QTest::newRow("first-run student") << int(RoleStudent) << false;
        QTest::newRow("teacher who leaves with the guide up") << int(RoleTeacher) << true;
    }

    void theDeviceCheckWaitsForTheFirstGuide()
    {
        QFETCH(int, role);
        QFETCH(bool, leave);
        data()->m_dwUserRole = role;
        AppNativeProperty::SetUserGuideCode(role, 0);
        settings().m_bFirstRun = true;
        settings().m_bDeviceCheckOffered = false;
        QSignalSpy notices(&m_window->Middle(), &MiddleArea::ShowMsgNotifyWidget);
        const auto offered = [&] {
            return int(m_menu->calls.count(QStringLiteral("device check")))
                + notices.count(QList<QVariant> { int(NoticeDeviceCheckInvitation) });
        };
        m_menu->calls.clear();
        ownJoin();
        UserGuideWidget& guide = m_window->Guide();
        QVERIFY(guide.isVisible());
        QCOMPARE(offered(), 0);
        if (leave) {
            m_window->OnLoginProgress(LoginPhaseBackToLobby);
            QVERIFY(guide.isHidden());
            guide.ShowGuide(); // a later guide brings nothing along
        }
        QTest::mouseClick(guide.ExitButton(), Qt::LeftButton);
        QVERIFY(guide.isHidden());
        QCOMPARE(offered(), leave ? 0 : 1);
        QCOMPARE(m_menu->calls.contains(QStringLiteral("device check")),
            !leave && role == RoleTeacher);
    }

    void aRemoteJoinOrAJoinOutsideTheClassroomOnlyLogs()
    {
        QSignalSpy cameras(Nexus::Instance(), &Nexus::GetAllUserCameraStatus);
        m_engine->Events()->OnRemoteUserJoined(kStudent, 5);
        Nexus::Instance()->CleanUp(); // the classroom is no longer up
        ownJoin();
        QCOMPARE(cameras.size(), 0);
        QVERIFY(m_log->contains(QStringLiteral("has leave of class and directly return")));
    }

    void theRoleSwitchesOnlyInALiveRoom_data()
    {
        QTest::addColumn<int>("roomType");
        QTest::addColumn<bool>("broadcaster");
        QTest::addColumn<QVariantList>("roles");
        QTest::newRow("live room, to broadcaster") << 1 << true << QVariantList { 1 };
        QTest::newRow("live room, to audience") << 1 << false << QVariantList { 2 };
        QTest::newRow("communication room") << 2 << true << QVariantList {};
    }

    void theRoleSwitchesOnlyInALiveRoom()
    {
        QFETCH(int, roomType);
        QFETCH(bool, broadcaster);
        QFETCH(QVariantList, roles);
        settings().m_dwRoomType = roomType;
        m_engine->ClearCalls();
        emit data()->SetClientRole2Broadcaster(broadcaster); // from the data layer's thread
        QTRY_COMPARE(m_engine->Calls().size(), roles.size());
        QVariantList made;
        for (const RecordingRtcEngine::Call& call : m_engine->Calls())
            made << call.arguments;
        QCOMPARE(made, roles);
    }

    void theMicrophoneSwitchSkipsAnUnchangedState()
    {
        ownJoin(); // a new engine is muted already
        const QList<int> flags { 1, 0, 0, 1, 1 };
        const QList<int> asked { 0, 1, 0, 1, 0 };
        for (int i = 0; i < flags.size(); ++i) {
            m_engine->ClearCalls();
            emit player().MuteLocalAudio(flags[i]);
            QCOMPARE(
                m_engine->Operations().count(QStringLiteral("MuteLocalAudioStream")), asked[i]);
        }
    }

    void theVolumesMapOntoTheSystemsScale_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<float>("volume");
        QTest::addColumn<int>("readBack");
        QTest::newRow("full") << 255 << 1.0f << 255;
        QTest::newRow("silent") << 0 << 0.0f << 0;
        QTest::newRow("half") << 128 << 128 / 255.0f << 128;
    }

    void theVolumesMapOntoTheSystemsScale()
    {
        QFETCH(int, value);
        QFETCH(float, volume);
        QFETCH(int, readBack);
        m_volume->muted = true;
        player().SetPlayerOutVolume(value);
        player().SetPlayerInVolume(value);
        QCOMPARE(m_volume->output, volume);
        QCOMPARE(m_volume->input, volume);
        QVERIFY(!m_volume->muted); // setting the output unmutes it
        QCOMPARE(player().GetPlayerOutVolume(), readBack);
        QCOMPARE(player().GetPlayerInVolume(), readBack);
        m_volume->output = 0.5f;
        QCOMPARE(player().GetPlayerOutVolume(), 127);
    }

    void tilesFollowTheCameras()
    {
        PlayerItem* tile = openTile(kStudent);
        QVERIFY(tile);
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 1);
        QCOMPARE(m_engine->RemoteView(kStudent), tile->NativeView()->Sink());
        QVERIFY(player().Teacher().isHidden());
        camera(kStudent, true); // again: still one tile
        QCOMPARE(player().TileUids(), QList<int> { kStudent });
        QVERIFY(m_log->contains(QStringLiteral("m_vWidgetMap has alrady has this widget")));

        m_engine->ClearCalls();
        QVERIFY(openTile(kTeacher)); // the own camera
        QCOMPARE(m_engine->Operations().mid(0, 4),
            QStringList(
                { "EnableLocalVideo", "SetupLocalVideo", "EnableLocalVideo", "StartPreview" }));
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 2);

        camera(kStudent, false);
        QVERIFY(!player().Tile(kStudent));
        m_engine->ClearCalls();
        camera(kTeacher, false);
        QCOMPARE(m_engine->Operations(), QStringList { "EnableLocalVideo" });
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 0);
        QVERIFY(!player().Teacher().isHidden());
        camera(kOtherStudent, false); // no tile: nothing
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 0);
    }

    // A shared window keeps its edges in its tile, a camera fills it; a
    // share started or ended while the camera stays on changes the tile.
    // The sharer's own tile shows its share as the others do.
    void aSharedWindowIsShownWhole()
    {
        // The share's own window is another matter.
        const int fullScreenDelay = Timings::Instance().fullScreenDelayMs.exchange(60000);
        camera(kStudent, true, true);
        QTRY_VERIFY(player().Tile(kStudent) && player().Tile(kStudent)->NativeView());
        Timings::Instance().fullScreenDelayMs = fullScreenDelay;
        VideoView* view = player().Tile(kStudent)->NativeView();
        QVERIFY(view->ShowsWhole());
        camera(kStudent, true, false);
        QVERIFY(!view->ShowsWhole());
        camera(kStudent, true, true);
        QVERIFY(view->ShowsWhole());
        QVERIFY(openTile(kTeacher)); // the own camera
        QVERIFY(!player().Tile(kTeacher)->NativeView()->ShowsWhole());
        camera(kTeacher, true, true);
        QVERIFY(player().Tile(kTeacher)->NativeView()->ShowsWhole());
        camera(kTeacher, false);
        camera(kTeacher, true, true); // a share with the camera off
        QTRY_VERIFY(player().Tile(kTeacher) && player().Tile(kTeacher)->NativeView());
        QVERIFY(player().Tile(kTeacher)->NativeView()->ShowsWhole());
    }

    // A tile hidden and shown again by uid, without touching its stream;
    // uids without a tile change nothing.
    void aTileIsHiddenAndShownByItsUid()
    {
        PlayerItem* tile = openTile(kStudent);
        QVERIFY(tile);
        QCOMPARE(player().CountShownTiles(), 1);
        m_engine->ClearCalls();
        player().HideTile(kStudent);
        QVERIFY(tile->isHidden());
        QCOMPARE(player().CountShownTiles(), 0);
        player().ShowTile(kStudent);
        QVERIFY(!tile->isHidden());
        QCOMPARE(player().CountShownTiles(), 1);
        player().HideTile(kOtherStudent);
        player().ShowTile(kOtherStudent);
        QVERIFY(m_engine->Operations().isEmpty());
        QVERIFY(player().MuteRemoteVideo(kStudent, true));
        QCOMPARE(m_engine->Operations(), QStringList { "MuteRemoteVideoStream" });
        QVERIFY(!tile->isHidden());
    }

    // The teacher panel's like button, drawn as the like picture the
    // resources hold.
    void theTeacherPanelsLikePicturesExist_data()
    {
        QTest::addColumn<bool>("liked");
        QTest::newRow("not liked") << false;
        QTest::newRow("liked") << true;
    }

    void theTeacherPanelsLikePicturesExist()
    {
        QFETCH(bool, liked);
        TeacherInfo& panel = player().Teacher();
        panel.StyleLikeButton(liked);
        const QRegularExpression image(QStringLiteral("url\\((:resource/like/[^)]+)\\)"));
        auto match = image.globalMatch(panel.LikeButton()->styleSheet());
        QVERIFY(match.hasNext());
        QVERIFY(match.peekNext().captured(1).endsWith(
            liked ? QStringLiteral("like_hover.png") : QStringLiteral("/like.png")));
        while (match.hasNext()) {
            const QString path = match.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
    }

    // A camera switched on and off before the tile's video is bound leaves
    // no tile, no binding and no count behind.
    void aTileClosedBeforeItsBindingIsNeverCounted()
    {
        m_engine->ClearCalls();
        camera(kStudent, true);
        camera(kStudent, false);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!player().Tile(kStudent));
        QVERIFY(!m_engine->Operations().contains(QStringLiteral("SetupRemoteVideo")));
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 0);
    }

    void aParticipantWhoLeavesLosesTheTile()
    {
        QVERIFY(openTile(kStudent));
        emit data()->UserLogout(data()->TakeUser(kStudent));
        QTRY_VERIFY(!player().Tile(kStudent));
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 0);
    }

    // Hidden: the stream is muted and the tile closes; it comes back styled
    // as hidden with the next camera-on. Shown again: the stream is unmuted
    // and, the camera being on, the tile is back at once.
    void aParticipantsVideoIsHiddenAndShownAgain()
    {
        PlayerItem* tile = openTile(kStudent);
        QVERIFY(tile);
        m_engine->ClearCalls();
        tile->findChild<QPushButton*>(QStringLiteral("VIDEO_BUTTON"))->click();
        QTRY_VERIFY(!m_engine->Calls().isEmpty());
        QCOMPARE(m_engine->Calls().first().operation, QStringLiteral("MuteRemoteVideoStream"));
        QCOMPARE(m_engine->Calls().first().arguments, (QVariantList { qint64(kStudent), true }));
        QVERIFY(!player().Tile(kStudent));
        QVERIFY(!player().GetAgoraVideoStatusById(kStudent));

        camera(kStudent, false);
        tile = openTile(kStudent);
        QVERIFY(tile);
        tile->ShowItem();
        auto* button = tile->findChild<QPushButton*>(QStringLiteral("VIDEO_BUTTON"));
        QCOMPARE(button->toolTip(), QStringLiteral("恢复该视频"));
        QVERIFY(tile->VideoArea()->styleSheet().contains(QStringLiteral("#f2f2f2")));

        m_engine->ClearCalls();
        button->click();
        QTRY_VERIFY(!m_engine->Calls().isEmpty());
        QCOMPARE(m_engine->Calls().first().arguments, (QVariantList { qint64(kStudent), false }));
        QVERIFY(player().GetAgoraVideoStatusById(kStudent));
        QTRY_VERIFY(player().Tile(kStudent) && player().Tile(kStudent)->NativeView());
        player().Tile(kStudent)->ShowItem();
        QCOMPARE(player()
                     .Tile(kStudent)
                     ->findChild<QPushButton*>(QStringLiteral("VIDEO_BUTTON"))
                     ->toolTip(),
            QStringLiteral("关闭该视频"));
    }

    // Frames are stamped by the engine's threads; the watchdog hides a
    // tile whose frames stopped 11 s ago and shows it once they are back.
    void theWatchdogFollowsTheFrames_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a frame just now") << qint64(0) << true;
        QTest::newRow("ten seconds without a frame") << qint64(10) << true;
        QTest::newRow("eleven seconds without a frame") << qint64(11) << false;
    }

    void theWatchdogFollowsTheFrames()
    {
        QFETCH(qint64, age);
        QFETCH(bool, shown);
        PlayerItem* student = openTile(kStudent);
        PlayerItem* own = openTile(kTeacher);
        QVERIFY(student && own);
        const QImage frame(32, 32, QImage::Format_RGB32);
        QThread* video = QThread::create([this, &frame] {
            for (int uid : { kStudent, kTeacher })
                m_engine->RaiseRemoteFrame(uid, frame);
        });
        video->start();
        video->wait();
        delete video;
        QVERIFY(student->NativeView()->Sink()->FrameCount() == 1);
        m_now += age;
        player().OnAgoraObserverCalc();
        QCOMPARE(!student->isHidden(), shown);
        QVERIFY(!own->isHidden()); // the own tile is never touched
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), shown ? 2 : 1);
        if (shown)
            return;
        // Frames again: shown at the next tick.
        m_engine->RaiseRemoteFrame(kStudent, frame);
        player().OnAgoraObserverCalc();
        QVERIFY(!student->isHidden());
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 2);
    }

    void theWatchdogLeavesTilesWithoutFramesAndTilesTheUserChose()
    {
        PlayerItem* silent = openTile(kStudent);
        QVERIFY(silent);
        PlayerItem* hiddenBefore = openTile(kOtherStudent);
        QVERIFY(hiddenBefore);
        player().OnCamaraHide(kOtherStudent); // hidden ...
        player().OnCamaraHide(kOtherStudent); // ... and shown again: back at once
        QTRY_VERIFY(player().Tile(kOtherStudent) && player().Tile(kOtherStudent)->NativeView());
        m_engine->RaiseRemoteFrame(kOtherStudent, QImage(8, 8, QImage::Format_RGB32));
        m_now += 60;
        player().OnAgoraObserverCalc();
        QVERIFY(!silent->isHidden());
        QVERIFY(!player().Tile(kOtherStudent)->isHidden());
    }

    void tilesArePlacedByTheirNumber()
    {
        PlayerItem* student = openTile(kStudent);
        QVERIFY(student);
        QCOMPARE(student->parentWidget(), &player());
        QCOMPARE(student->geometry(), QRect(QPoint(0, 0), player().size()));

        PlayerItem* teacher = openTile(kTeacher);
        QVERIFY(teacher);
        const int half = player().height() / 2;
        // The teaching side's tile on top, whatever the uid order.
        QCOMPARE(teacher->geometry(), QRect(0, 0, player().width(), half));
        QCOMPARE(student->geometry(), QRect(0, half, player().width(), half));

        PlayerItem* other = openTile(kOtherStudent);
        QVERIFY(other);
        RightMiddleArea& strip = m_window->VideoStrip();
        QTRY_VERIFY(!strip.isHidden());
        QCOMPARE(strip.geometry(), QRect(170, 41, 1366 - 170, (768 - 40) / 4));
        const int height = strip.height();
        const int width = int(height / 0.75);
        QCOMPARE(teacher->parentWidget(), &strip);
        QCOMPARE(teacher->geometry(), QRect(8, 8, width, height));
        QCOMPARE(student->geometry(), QRect(8 + width + 4, 8, width, height));
        QCOMPARE(other->geometry(), QRect(8 + 2 * (width + 4), 8, width, height));
    }

    // A student watches the teacher's share, which opens in full screen;
    // meanwhile the pane is laid out again and resized. Back from full
    // screen, each tile has its own place in the pane as it is now.
    void aTileBackFromFullScreenHasItsOwnPlace()
    {
        data()->m_dwUserId = kStudent;
        data()->m_dwUserRole = RoleStudent;
        PlayerItem* own = openTile(kStudent);
        QVERIFY(own);
        camera(kTeacher, true, true);
        QTRY_VERIFY(player().Tile(kTeacher) && player().Tile(kTeacher)->IsFullScreen());
        PlayerItem* share = player().Tile(kTeacher);
        emit player().PlayerSizeAdjust();
        player().resize(player().width(), player().height() - 40);
        emit player().PlayerSizeAdjust();

        share->playFullScreen();
        QVERIFY(!share->IsFullScreen());
        const int half = player().height() / 2;
        QCOMPARE(share->parentWidget(), &player());
        QCOMPARE(share->geometry(), QRect(0, 0, player().width(), half));
        QCOMPARE(own->geometry(), QRect(0, half, player().width(), half));
        QVERIFY(share->isVisible() && own->isVisible());
    }

    // Tile counts fall in bands (0, 1-2, 3+): crossing into another band
    // redoes the areas it changes, a step within the strip redoes none.
    void theAreasFollowTheTileCount_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QStringList>("layouts");
        const QString strip = QStringLiteral("into RightMiddleArea::SetupLayout");
        const QString right = QStringLiteral("into RightArea::SetupLayout");
        const QString middle = QStringLiteral("into MiddleArea::SetupLayout");
        QTest::newRow("none to one") << 0 << 1 << QStringList { right, middle, "tool bar" };
        QTest::newRow("one to two") << 1 << 2 << QStringList { right };
        QTest::newRow("two to three") << 2 << 3 << QStringList { strip, right, middle, "tool bar" };
        QTest::newRow("three to four") << 3 << 4 << QStringList {};
    }

    void theAreasFollowTheTileCount()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QStringList, layouts);
        const QList<int> uids { kTeacher, kStudent, kOtherStudent, kThirdStudent };
        for (int i = 0; i < before; ++i)
            QVERIFY(openTile(uids[i]));
        const QStringList lines { QStringLiteral("into RightMiddleArea::SetupLayout"),
            QStringLiteral("into RightArea::SetupLayout"),
            QStringLiteral("into MiddleArea::SetupLayout") };
        QList<int> counts;
        for (const QString& line : lines)
            counts << m_log->count(line);
        m_menu->calls.clear();
        QVERIFY(openTile(uids[before]));
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), after);
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(m_log->count(lines[i]) > counts[i], layouts.contains(lines[i]));
        QCOMPARE(m_menu->calls.contains(QStringLiteral("layout")), layouts.contains("tool bar"));
    }

    void theTeacherPanelFillsThePaneWhileNoTileShows()
    {
        player().resize(300, 240);
        data()->m_dwLikeCount = 7;
        data()->m_strTeacherName = QStringLiteral("王老师的名字非常非常非常非常非常非常长");
        player().Teacher().OnShowTeacherInfo();
        TeacherInfo& panel = player().Teacher();
        QCOMPARE(panel.geometry(), QRect(0, 0, 299, 240));
        QCOMPARE(panel.Avatar()->size(), QSize(99, 99));
        QVERIFY(panel.NameLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(panel.NameLabel()->toolTip(), PeerText::ToolTip(data()->m_strTeacherName.get()));
        QCOMPARE(panel.LikeCount()->text(), QStringLiteral("7"));
        data()->m_dwLikeCount = 8;
        emit data()->UpdateLikeCnt();
        QTRY_COMPARE(panel.LikeCount()->text(), QStringLiteral("8"));
    }

    // An avatar file that arrives unreadable is fetched again a few times,
    // not for ever.
    void anUnreadableTeacherAvatarIsFetchedAgainAFewTimes()
    {
        const QString path = nvclass::test::TestHome() + QStringLiteral("/teacher.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        data()->m_strTeacherAvatar = path;
        QSignalSpy retries(Nexus::GetDownldManager(), &DownldManager::retryDownload);
        for (int i = 0; i < 5; ++i)
            emit Nexus::Instance()->DownloadFinish(DownloadTypeTeacherAvatar, QString());
        QCOMPARE(retries.size(), 3);
        QCOMPARE(retries.first(), (QList<QVariant> { int(DownloadTypeTeacherAvatar), "2101" }));
    }

    void theTeachersTileShowsTheLikes()
    {
        data()->m_dwLikeCount = 3;
        PlayerItem* teacher = openTile(kTeacher);
        PlayerItem* student = openTile(kStudent);
        QVERIFY(teacher && student);
        QVERIFY(teacher->IsTeacherTile());
        QVERIFY(!student->IsTeacherTile());
        data()->m_dwLikeCount = 4;
        player().OnUpdateLikeCnt();
        const auto labels = teacher->findChildren<QLabel*>();
        const bool counted = std::any_of(labels.begin(), labels.end(),
            [](QLabel* label) { return label->text() == QLatin1String("4"); });
        QVERIFY(counted);
    }

    void aWindowShareIsAnnouncedAsTheCamerasScreenShare()
    {
        QSignalSpy announced(data(), &DataManager::OpenVideo);
        m_engine->ClearCalls();
        player().OnScreenShare(0x2a00007);
        QCOMPARE(m_engine->Operations().first(), QStringLiteral("StartScreenCaptureByWindowId"));
        QVERIFY(m_engine->Operations().contains(QStringLiteral("EnableLoopbackRecording")));
        QVERIFY(m_engine->Operations().contains(QStringLiteral("SetScreenCaptureContentHint")));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toBool(), false);
    }

    // The own camera switched off ends a window share: the picker goes.
    void theOwnCameraOffStopsTheShare()
    {
        QVERIFY(openTile(kTeacher));
        auto* picker = new ScreenShare;
        QPointer<ScreenShare> alive(picker);
        picker->SetSharing(true);
        m_engine->ClearCalls();
        camera(kTeacher, false);
        QVERIFY(m_engine->Operations().contains(QStringLiteral("StopScreenCapture")));
        QVERIFY(!picker->IsSharing());
        QTRY_VERIFY(!alive);
    }

    // The camera toggle during a share ends it (camera and share are one
    // state in the room); the camera comes back as it was when the share
    // began, while its right lasts.
    void aShareEndedByTheCameraLeavesTheCameraAsItWas_data()
    {
        QTest::addColumn<bool>("cameraBefore");
        QTest::addColumn<bool>("rightAfter");
        QTest::addColumn<bool>("cameraBack");
        QTest::newRow("on before") << true << true << true;
        QTest::newRow("off before") << false << true << false;
        QTest::newRow("on before, its right gone") << true << false << false;
    }

    void aShareEndedByTheCameraLeavesTheCameraAsItWas()
    {
        QFETCH(bool, cameraBefore);
        QFETCH(bool, rightAfter);
        QFETCH(bool, cameraBack);
        data()->SetPermission(PermissionCamera);
        if (cameraBefore)
            QVERIFY(openTile(kTeacher));
        auto* picker = new ScreenShare;
        player().OnScreenShare(0x2a00007);
        picker->SetSharing(true);
        QVERIFY(openTile(kTeacher)); // the share's own announcement, as the room echoes it
        if (!rightAfter)
            data()->SetPermission(0);
        QSignalSpy told(data(), &DataManager::LocalCameraStatusNofity);
        camera(kTeacher, false);
        QVERIFY(!picker->IsSharing());
        QCOMPARE(told.size(), cameraBack ? 1 : 0);
        if (cameraBack)
            QCOMPARE(told.first().first().toInt(), 1);
    }

    void aCleanUpLeavesTheChannelAndReportsTheOwnCameraOnce()
    {
        QVERIFY(openTile(kTeacher));
        QVERIFY(openTile(kStudent));
        m_engine->RaiseRemoteFrame(kStudent, QImage(8, 8, QImage::Format_RGB32));
        QSignalSpy closed(data(), &DataManager::LocalCameraStatusNofity);
        m_engine->ClearCalls();
        m_window->Right().OnCleanUp();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toInt(), 2);
        QVERIFY(player().TileUids().isEmpty());
        QVERIFY(m_engine->Operations().contains(QStringLiteral("LeaveChannel")));
        QVERIFY(!RtcEngineProxy::Instance().LastFrames().LastFrame(kStudent));
        // The next tick counts no tile.
        player().OnAgoraObserverCalc();
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 0);
    }

    // Left with the strip on show: the count is none at once, a late tick
    // lays nothing out, and the next lesson's first tile lays the areas out
    // as the first.
    void aCleanUpLeavesNoTilesToLayOut()
    {
        for (int uid : { kTeacher, kStudent, kOtherStudent })
            QVERIFY(openTile(uid));
        m_window->Right().OnCleanUp();
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 0);
        const QString right = QStringLiteral("into RightArea::SetupLayout");
        const int layouts = m_log->count(right);
        player().OnAgoraObserverCalc();
        QCOMPARE(m_log->count(right), layouts);

        enterLesson();
        m_menu->calls.clear();
        QVERIFY(openTile(kStudent));
        QCOMPARE(player().property("m_dwCurStreamPlayerNum").toInt(), 1);
        QVERIFY(m_log->count(right) > layouts);
        QVERIFY(m_menu->calls.contains(QStringLiteral("layout")));
    }
};

NVCLASS_TEST_MAIN(TestPlayer)
#include "tst_player.moc"
