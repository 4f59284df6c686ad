/*
 * Checks what the Nexus registry passes on to the panes of the classroom window. init() builds a
 * real MainWindow and then registers fake panes in place of some real ones; a fake notes its slot
 * calls as strings, while its signals are watched by spies or connections. The tests call Nexus
 * directly or emit signals of the DataManager, then compare the notes, the spies and the stored
 * phases. cleanup() deletes the fakes and the window, then fails the test if the log holds a relay
 * fault.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QSignalSpy>
#include <QWidget>

namespace {

// Stand-ins of the classroom panes: each records what the registry asked of
// it, by the names the panes answer to. Each answers every relay of its pane
// (the members a test does not watch are bare signals), as a real pane must.
class Recorder : public QWidget
{
public:
    // Entries stand in the order of the calls, so a test can compare a whole sequence as well as
    // look for one entry.
    QStringList calls;
};

// Texts arrive as a slot call and are noted in calls, whereas percentages arrive as an emission of
// ValueChanged, which init() collects in m_values.
class FakeLoadingUI : public Recorder
{
    Q_OBJECT
signals:
    void ValueChanged(int percent);
public slots:
    void OnRendLoadingMsg(const QString& text) { calls << QStringLiteral("text ") + text; }
};

// The reason arrives as an emission of this signal, which init() collects in m_reasons.
class FakeLoadingFailUI : public Recorder
{
    Q_OBJECT
signals:
    void ValueChanged(const QString& reason);
};

class FakeUserList : public Recorder
{
    Q_OBJECT
signals:
    void UserLogin(const UserInfoPtr& user);
    void UserLogout(const UserInfoPtr& user);
    void AuthStateChanged(const UserInfoPtr& user);
    void UserStateChanged(int uid, int userStatus);
    void DeviceInfoUpdate(const UserInfoPtr& user);
public slots:
    // FakePresentationList has a slot of the same name, so the prefix tells the receivers apart:
    // id k is noted as "avatar k" here and as "page k" there.
    void OnDownloadFinished(const QString& userId) { calls << QStringLiteral("avatar ") + userId; }
    void OnUserLogin(const UserInfoPtr& user)
    {
        calls << QStringLiteral("row %1").arg(user->m_dwUid);
    }
};

class FakePlayer : public Recorder
{
    Q_OBJECT
signals:
    void CameraStatusChanged(const UserInfoPtr& user, bool screenShare);
    void ShowTeacherInfo();
    void UpdateLikeCnt();
    void MuteLocalAudio(int mute);
    void SetClientRole2Broadcaster(bool broadcaster);
public slots:
    void OnTeacherAvatarDownloaded() { calls << QStringLiteral("teacher avatar"); }
    void JoinRtcChannel() { calls << QStringLiteral("join"); }
    // Notes the id with the call, so that a test can tell whose tile was closed: 2103 gives "tile
    // closed 2103".
    void OnCameraStatusClosed(int uid) { calls << QStringLiteral("tile closed %1").arg(uid); }
    void OnMediaKeyRenewed(const QString& key) { calls << QStringLiteral("media key ") + key; }
};

class FakeMenuBar : public Recorder
{
    Q_OBJECT
signals:
    void UpdateUIByPermission(int permission);
    void UpdateVolumInfo();
    void HidePopUpWidget();
    void ButtonWithCmdPress();
public slots:
    void UpdateUIByStates(int status) { calls << QStringLiteral("states %1").arg(status); }
    void SetupLayout(QWidget*) { calls << QStringLiteral("layout"); }
    void SetTalkMode(int mode) { calls << QStringLiteral("talk %1").arg(mode); }
    void InitUI() { calls << QStringLiteral("init"); }
    void OnDeviceManagerEnum() { calls << QStringLiteral("devices"); }
    void BeginRecord() { calls << QStringLiteral("record"); }
    void ShowAVTestDialog() { calls << QStringLiteral("device check"); }
    void ApplyMicrophone() { calls << QStringLiteral("microphone"); }
    // Takes the call but notes nothing, so a change of the default device leaves no entry in
    // calls.
    void OnDefaultDeviceChanged(int, const QString&) { }
    void SetMediaConnected(bool connected) { calls << QStringLiteral("media %1").arg(connected); }
};

class FakeChatWidget : public Recorder
{
    Q_OBJECT
signals:
    void ShowChatImageMsg(const QVariant& image);
    void DirectShowChatMsg(const QString& name, const QString& content, int time, int senderId);
    void ShowChatMsg(const QString& name, const QString& content, int time, int senderId);
    void ShowChatSystemMsg(const QString& name, const QString& content, int time, int senderId);
    void OnRenderMarkList();
    void OnAddNewMarkItem(const QString& uuid);
    void OnDelMarkItem(const QString& uuid);
    void OnMarkEditRefused(const QString& uuid);
    void clearChatArea(bool);
    void UpdateCSS4BtnLike();
public slots:
    void OnUserLogin() { calls << QStringLiteral("login"); }
    // The type is part of the entry because thumbnails and full images share this slot: "image 32
    // k" and "image 64 k" differ by it alone.
    void OnDownloadImageSuccess(int type, const QString& imageId)
    {
        calls << QStringLiteral("image %1 %2").arg(type).arg(imageId);
    }
    void OnDownloadImageFailed(int type, const QString& imageId)
    {
        calls << QStringLiteral("image failed %1 %2").arg(type).arg(imageId);
    }
    // A slot here but a signal in FakeMenuBar, so the same change of rights is checked by an entry
    // in calls for the chat and by a spy for the menu bar.
    void UpdateUIByPermission(int permission)
    {
        calls << QStringLiteral("permission %1").arg(permission);
    }
};

class FakePresentationList : public Recorder
{
    Q_OBJECT
signals:
    void uploadProgress(qlonglong done, qlonglong total, const QString& presentationId);
    void AddPage(const CourseWareInfoPtr& page, int number, bool shown);
    void OnSelfLogin();
    void RemoteTrunPage(const CourseWareInfoPtr& page);
    void AddNewPage(const CourseWareInfoPtr& page);
    void DelCoursePage(const QString& presentationId);
public slots:
    void OnDownloadFinished(const QString& id) { calls << QStringLiteral("page ") + id; }
    void OnDownloadFailed(const QString& id) { calls << QStringLiteral("page failed ") + id; }
};

// The order of the entries shows the order in which actions reached the surface. A laser point at
// (3, 4) on p1 is noted as "laser 3,4 p1".
class FakeWhiteBoardWidget : public Recorder
{
    Q_OBJECT
signals:
    void StopLasterPointTimer();
public slots:
    void RemoteUpdate() { calls << QStringLiteral("repaint"); }
    void RemoteLaserPoint(const QPoint& pos, const QString& presentationId)
    {
        calls << QStringLiteral("laser %1,%2 %3").arg(pos.x()).arg(pos.y()).arg(presentationId);
    }
};

class FakeLeftArea : public Recorder
{
    Q_OBJECT
public slots:
    void UpdateUIByRole() { calls << QStringLiteral("role"); }
};

} // namespace

// The registry's part in entering a lesson: the loading pages, readiness
// once both lists are in, and the own rights and state relayed to the panes.
class TestReadiness : public QObject
{
    Q_OBJECT

    MainWindow* m_window = nullptr;
    // The fakes are made without a parent, so no other widget deletes them; cleanup() does so by
    // hand before it deletes the window.
    FakeLoadingUI* m_loading = nullptr;
    FakeLoadingFailUI* m_failure = nullptr;
    FakeUserList* m_users = nullptr;
    FakePlayer* m_player = nullptr;
    FakeMenuBar* m_menu = nullptr;
    FakeChatWidget* m_chat = nullptr;
    FakeLeftArea* m_left = nullptr;
    // Percentages, and below them failure reasons, in the order they came. Both are cleared in
    // init(), as QTest runs all tests on one object and entries would otherwise carry over.
    QList<int> m_values;
    QStringList m_reasons;
    // Made before the registry starts and kept until the window is deleted, so that the check in
    // cleanup() comes after the teardown.
    std::unique_ptr<nvclass::test::LogCapture> m_log;

    DataManager* data() { return Nexus::GetDataManager(); }

private slots:
    void init()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/readiness.ini"));
        m_log = std::make_unique<nvclass::test::LogCapture>();
        // The registry is one shared instance, so it is released before each test. A phase left
        // over from an earlier test would change which reports still count.
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        m_window = new MainWindow;
        m_window->RegisterNexusObjects();
        // Every pane built and registered before the stand-ins take the
        // places of some.
        m_window->Lobby();
        m_window->Left();
        m_loading = new FakeLoadingUI;
        // The loading page has to be visible: a hidden one is passed neither values nor texts, as
        // hiddenPagesSwallowWhatComesLate() shows. Without this call the expected texts and the 80
        // would not arrive.
        m_loading->show();
        // Stays hidden on purpose, since a failure page that is already up is passed no further
        // reason.
        m_failure = new FakeLoadingFailUI;
        m_users = new FakeUserList;
        m_player = new FakePlayer;
        m_menu = new FakeMenuBar;
        m_chat = new FakeChatWidget;
        m_left = new FakeLeftArea;
        Nexus::SetPane(Nexus::Pane::LoadingUI, m_loading);
        Nexus::SetPane(Nexus::Pane::LoadingFailUI, m_failure);
        Nexus::SetPane(Nexus::Pane::UserList, m_users);
        Nexus::SetPane(Nexus::Pane::Player, m_player);
        Nexus::SetPane(Nexus::Pane::MenuBar, m_menu);
        Nexus::SetPane(Nexus::Pane::ChatWidget, m_chat);
        Nexus::SetPane(Nexus::Pane::LeftArea, m_left);
        m_values.clear();
        m_reasons.clear();
        connect(m_loading, &FakeLoadingUI::ValueChanged, this,
            [this](int value) { m_values << value; });
        connect(m_failure, &FakeLoadingFailUI::ValueChanged, this,
            [this](const QString& reason) { m_reasons << reason; });
        // The own user is 2101, who is also the teacher among the three participants put in below;
        // the other two are students.
        data()->m_dwUserId = 2101;
        // Put in out of order, with 2103 first, so that the ascending rows expected at readiness
        // cannot come from the order of insertion.
        for (int uid : { 2103, 2101, 2102 }) {
            auto user = UserInfoPtr::create();
            user->m_dwUid = uid;
            user->m_dwRole = uid == 2101 ? RoleTeacher : RoleStudent;
            data()->PutUser(user);
        }
    }

    void cleanup()
    {
        for (QWidget* fake : std::initializer_list<QWidget*> {
                 m_loading, m_failure, m_users, m_player, m_menu, m_chat, m_left })
            delete fake;
        delete m_window; // releases the registry too
        // Every relay the registry made found its member.
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    // Each row is a sequence of reports: 1 stands for the participants, 2 for the courseware and 3
    // for both. The value 80 is expected for each single report that still leaves a list missing.
    // So 1 then 2 gives one 80, since the second report completes the pair, while 1 twice gives
    // two.
    void readinessNeedsBothListsInEitherOrder_data()
    {
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<bool>("ready");
        QTest::newRow("participants, then courseware")
            << QList<int> { 1, 2 }
            << QStringList { "text 提示:获取用户列表成功", "text 提示:获取课件列表成功" }
            << QList<int> { 80 } << true;
        QTest::newRow("courseware, then participants")
            << QList<int> { 2, 1 }
            << QStringList { "text 提示:获取课件列表成功", "text 提示:获取用户列表成功" }
            << QList<int> { 80 } << true;
        // Reports are merged, not counted: 1 combined with 1 is still 1, so the phase never gets
        // to ready. The text and the 80 are nevertheless passed on both times.
        QTest::newRow("the same list twice")
            << QList<int> { 1, 1 }
            << QStringList { "text 提示:获取用户列表成功", "text 提示:获取用户列表成功" }
            << QList<int> { 80, 80 } << false;
        QTest::newRow("both at once: no text")
            << QList<int> { 3 } << QStringList {} << QList<int> {} << true;
        // Once 3 has made the phase ready, the later 1 and 2 must leave no trace: no text, no
        // value and no second round of requests.
        QTest::newRow("nothing after readiness")
            << QList<int> { 3, 1, 2 } << QStringList {} << QList<int> {} << true;
    }

    void readinessNeedsBothListsInEitherOrder()
    {
        QFETCH(QList<int>, bits);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, values);
        QFETCH(bool, ready);
        // The spies have to exist before the first report, because the requests are expected to go
        // out within OnDataPrepPhase() and are counted right after the loop, without waiting for
        // events.
        QSignalSpy chatHistory(data(), &DataManager::Request4GetChatHistoryMsg);
        QSignalSpy boardHistory(data(), &DataManager::Request4GetWhiteBdHistory);
        QSignalSpy marks(data(), &DataManager::UserMarkListRequest);
        QSignalSpy avatars(data(), &DataManager::DownloadAllAvatar);
        for (int bit : bits)
            Nexus::Instance()->OnDataPrepPhase(bit);
        QCOMPARE(m_loading->calls, texts);
        QCOMPARE(m_values, values);
        QCOMPARE(Nexus::GetDataPrepPhase() == DataPrepReady, ready);
        // What follows readiness must happen exactly once. The row 3, 1, 2 therefore expects one
        // of each request and one join, and the row 1, 1 expects none.
        const int once = ready ? 1 : 0;
        QCOMPARE(chatHistory.size(), once);
        QCOMPARE(boardHistory.size(), once);
        QCOMPARE(marks.size(), once);
        QCOMPARE(avatars.size(), once);
        QCOMPARE(m_player->calls.count(QStringLiteral("join")), once);
        // The login phase moves on together with readiness; a single list must not count as being
        // in the classroom.
        QCOMPARE(Nexus::GetProfile()->m_dwLoginPhase == LoginPhaseInClassroom, ready);
        if (ready) {
            // Rows in ascending user id, then the own user announced.
            QCOMPARE(m_users->calls, QStringList({ "row 2101", "row 2102", "row 2103" }));
            QCOMPARE(m_left->calls, QStringList { "role" });
            // Only the presence of this entry is asked for, so the menu bar may get other calls at
            // readiness without failing the test.
            QVERIFY(m_menu->calls.contains(QStringLiteral("init")));
        }
    }

    // CleanUp() takes the phase back to 0, so a following 1 gives 1 and not 3, and the lesson is
    // not ready. The report of 3 at the start passes on no value, so the single 80 must come from
    // the report after the clean-up.
    void aCleanUpNeedsBothListsAgain()
    {
        Nexus::Instance()->OnDataPrepPhase(3);
        Nexus::Instance()->CleanUp();
        QCOMPARE(Nexus::GetDataPrepPhase(), 0);
        Nexus::Instance()->OnDataPrepPhase(1);
        QCOMPARE(Nexus::GetDataPrepPhase(), 1);
        QCOMPARE(m_values, QList<int> { 80 });
    }

    // The two pages follow opposite rules. The loading page is passed values and texts only while
    // it shows; the failure page is passed a reason only while it is still hidden, so the first
    // reason stays on screen.
    void hiddenPagesSwallowWhatComesLate()
    {
        m_loading->hide();
        Nexus::Instance()->UpdateLoadingValue(30);
        Nexus::Instance()->OnRendLoadingMsg(QStringLiteral("x"));
        QVERIFY(m_values.isEmpty());
        QVERIFY(m_loading->calls.isEmpty());

        // The failure page is still hidden here, so this reason gets through. The same call also
        // sets the login phase to failed.
        Nexus::Instance()->UpdateLoadingFailValue(QStringLiteral("教室密码错误"));
        QCOMPARE(Nexus::GetProfile()->m_dwLoginPhase.load(), int(LoginPhaseEnterFailed));
        QCOMPARE(m_reasons, QStringList { "教室密码错误" });
        m_failure->show(); // the failure page is up: a further reason is not passed on
        Nexus::Instance()->UpdateLoadingFailValue(QStringLiteral("later"));
        QCOMPARE(m_reasons, QStringList { "教室密码错误" });
    }

    // By the names of the rows, bit 4 is the camera right and bit 1 the microphone right. So 1 |
    // 16 lacks 4 and closes the camera, and 4 | 16 lacks 1 and closes the microphone, but only
    // while the user speaks: with action status 2 the microphone is off already and no notice is
    // expected.
    void permissionsReachThePanes_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("actionStatus");
        QTest::addColumn<bool>("cameraClosed");
        QTest::addColumn<bool>("micClosed");
        QTest::newRow("every right") << (1 | 4 | 16 | 128) << 1 << false << false;
        QTest::newRow("no camera right") << (1 | 16) << 1 << true << false;
        QTest::newRow("no microphone right while speaking") << (4 | 16) << 1 << false << true;
        QTest::newRow("no microphone right, microphone off") << (4 | 16) << 2 << false << false;
        QTest::newRow("the last right revoked") << 0 << 1 << true << true;
    }

    void permissionsReachThePanes()
    {
        QFETCH(int, permission);
        QFETCH(int, actionStatus);
        QFETCH(bool, cameraClosed);
        QFETCH(bool, micClosed);
        // Set before the spies exist, so that a notice caused by this call would not be counted,
        // and before PermissionChanged(), whose microphone notice depends on the status.
        data()->SetActionStatus(actionStatus);
        QSignalSpy camera(data(), &DataManager::LocalCameraStatusNofity);
        QSignalSpy microphone(data(), &DataManager::LocalMicropStatusNofity);
        QSignalSpy menuRights(m_menu, &FakeMenuBar::UpdateUIByPermission);
        Nexus::Instance()->PermissionChanged(permission);
        QCOMPARE(menuRights.size(), 1);
        QCOMPARE(menuRights.first().first().toInt(), permission);
        // Compares the newest entry only, since the list may already hold earlier calls.
        QCOMPARE(m_chat->calls.last(), QStringLiteral("permission %1").arg(permission));
        QCOMPARE(camera.size(), cameraClosed ? 1 : 0);
        QCOMPARE(microphone.size(), micClosed ? 1 : 0);
    }

    // Emits the signals of the data manager by hand and reads the results without returning to the
    // event loop, so each relay has to run within its emit. The signals without a check of their
    // own, such as DestroyAvPlayer, still pass through the relays, and cleanup() looks for faults
    // among them.
    void reportsReachTheirPanes()
    {
        FakePresentationList pages;
        FakeWhiteBoardWidget surface;
        // init() sets no fake for these two panes, so the test adds its own; otherwise the upload
        // progress and the whiteboard actions would not reach an object it can watch.
        Nexus::SetPane(Nexus::Pane::PresentationList, &pages);
        Nexus::SetPane(Nexus::Pane::WhiteBoardWidget, &surface);
        QSignalSpy rights(m_users, &FakeUserList::AuthStateChanged);
        QSignalSpy likes(m_player, &FakePlayer::UpdateLikeCnt);
        QSignalSpy images(m_chat, &FakeChatWidget::ShowChatImageMsg);
        QSignalSpy chatCleared(m_chat, &FakeChatWidget::clearChatArea);
        QSignalSpy progress(&pages, &FakePresentationList::uploadProgress);
        QSignalSpy exits(m_window, &MainWindow::Exit);

        emit data()->AuthStateChanged(data()->GetUserInfo(2102));
        emit data()->UpdateLikeCnt();
        emit data()->ShowChatImageMsg(QVariant(QStringLiteral("picture")));
        emit data()->ChatCleared();
        emit data()->uploadProgress(45, 100, QStringLiteral("p1"));
        emit data()->TalkModeChanged(2);
        emit data()->DestroyAvPlayer(); // no centre area registered: skipped
        emit data()->UserLogout(data()->GetUserInfo(2103));
        emit data()->Exit();

        QCOMPARE(rights.size(), 1);
        QCOMPARE(rights.first().first().value<UserInfoPtr>()->m_dwUid, 2102);
        QCOMPARE(likes.size(), 1);
        // The signal's argument is itself a QVariant. Asking for a QVariant unwraps a nested one
        // and returns a plain one as it is, so the check does not depend on how the spy stored it.
        QCOMPARE(images.first().first().value<QVariant>().toString(), QStringLiteral("picture"));
        QCOMPARE(chatCleared.size(), 1);
        QCOMPARE(progress.first(), (QList<QVariant> { qlonglong(45), qlonglong(100), "p1" }));
        QVERIFY(m_menu->calls.contains(QStringLiteral("talk 2")));
        // A participant who leaves loses the video tile.
        QVERIFY(m_player->calls.contains(QStringLiteral("tile closed 2103")));
        QCOMPARE(exits.size(), 1);

        // The peers' whiteboard actions land on the registry's boards, and
        // the surface repaints.
        ShapeRecord line;
        line.kind = ShapeRecord::Kind::Line;
        line.whiteboardId = QStringLiteral("w1");
        line.shapeId = QStringLiteral("l1");
        emit data()->RemoteNewShape(line);
        emit data()->RemoteLaserPoint(LaserPoint { QPoint(3, 4), QStringLiteral("p1") });
        QVERIFY(
            Nexus::GetWhiteboardModel()->FindShapeById(QStringLiteral("w1"), QStringLiteral("l1")));
        // Exactly two entries, in the order of the emits: the new shape causes a repaint, and the
        // laser point is handed on with its position and its page.
        QCOMPARE(surface.calls, (QStringList { "repaint", "laser 3,4 p1" }));
        // Choosing a board in the model must also store its id in the data manager, which the next
        // line reads back.
        Nexus::GetWhiteboardModel()->SetCurrentWhiteboardId(QStringLiteral("w1"));
        QCOMPARE(data()->m_strCurWhiteboardId.get(), QStringLiteral("w1"));
        Nexus::Instance()->CleanUp();
        // Board w1 held a line a moment ago; after CleanUp() no undo stack may be found for it.
        QVERIFY(!Nexus::GetWhiteboardModel()->GetUndoStack(QStringLiteral("w1"), false));
    }

    // Every downloaded file reaches the one pane that waits for its type.
    void downloadsReachTheirReceivers_data()
    {
        // Every row sends the key k. An empty expected call means that none of the four panes may
        // be told.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("call");
        QTest::newRow("participant avatar") << 1 << false << "avatar k";
        QTest::newRow("courseware page") << 2 << false << "page k";
        QTest::newRow("courseware page failed") << 2 << true << "page failed k";
        QTest::newRow("chat thumbnail") << 32 << false << "image 32 k";
        QTest::newRow("chat image") << 64 << false << "image 64 k";
        QTest::newRow("chat thumbnail failed") << 32 << true << "image failed 32 k";
        QTest::newRow("chat image failed: only the cache misses it") << 64 << true << QString();
        QTest::newRow("teacher avatar") << 256 << false << "teacher avatar";
    }

    void downloadsReachTheirReceivers()
    {
        QFETCH(int, type);
        QFETCH(bool, failed);
        QFETCH(QString, call);
        FakePresentationList pages;
        // Types of 2 go to this pane, for which init() registers no fake.
        Nexus::SetPane(Nexus::Pane::PresentationList, &pages);
        if (failed)
            emit Nexus::Instance()->DownloadFailed(type, QStringLiteral("k"));
        else
            emit Nexus::Instance()->DownloadFinish(type, QStringLiteral("k"));
        // The notes of all four possible receivers are joined, so a file that reaches the wrong
        // pane, or a second one besides the right one, fails the comparison too. This relies on
        // the four lists being empty after init().
        const QStringList calls = m_users->calls + pages.calls + m_chat->calls + m_player->calls;
        QCOMPARE(calls, call.isEmpty() ? QStringList() : QStringList { call });
    }

    // Covers three ways to have no receiver: a known type whose pane is not registered, a type
    // that does not exist, and a failed page without its list. Type 3 must be reported as unknown
    // and not be read as 1 and 2 together.
    void aDownloadNobodyTakesIsLogged()
    {
        // Registering null takes the pane out, so the fake made in init() no longer counts as a
        // receiver.
        Nexus::SetPane(Nexus::Pane::UserList, nullptr);
        emit Nexus::Instance()->DownloadFinish(1, QStringLiteral("2102"));
        QVERIFY(m_log->contains(QStringLiteral("nobody takes type 1 now")));
        emit Nexus::Instance()->DownloadFinish(3, QStringLiteral("x"));
        QVERIFY(m_log->contains(QStringLiteral("no download has type 3")));
        Nexus::SetPane(Nexus::Pane::PresentationList, nullptr);
        emit Nexus::Instance()->DownloadFailed(2, QStringLiteral("p9"));
        QVERIFY(m_log->contains(QStringLiteral("no pane takes the failure of \"p9\"")));
    }

    // With all cameras off, the request shows the teacher panel and no tile. Once 2102 has a
    // camera on, the same request gives one tile instead; the panel's count stays at 1, which is
    // the emission from the first request.
    void withoutCamerasTheTeacherPanelShows()
    {
        QSignalSpy teacherPanel(m_player, &FakePlayer::ShowTeacherInfo);
        QSignalSpy tiles(m_player, &FakePlayer::CameraStatusChanged);
        emit Nexus::Instance()->GetAllUserCameraStatus();
        QCOMPARE(teacherPanel.size(), 1);
        QVERIFY(tiles.isEmpty());
        data()->ChangeUser(2102, [](UserInfo& user) { user.m_dwActionStatus = ActionCameraOn; });
        emit Nexus::Instance()->GetAllUserCameraStatus();
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(teacherPanel.size(), 1);
    }
};

// The moc file has to be included after the classes, because those with Q_OBJECT are declared in
// this source and not in a header; without it their signals and meta-objects would have no
// definition.
NVCLASS_TEST_MAIN(TestReadiness)
#include "tst_readiness.moc"
