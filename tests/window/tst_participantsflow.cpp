/*
 * Runs a full client window against a classroom service started in the same process, and checks
 * that what one participant does shows up at another. The window is one client; ClientHarness
 * objects are further clients of the same service without that window. Most tests act on one side,
 * through a click, a key or an emitted DataManager signal, and then poll the other side until the
 * change has travelled through the service. The service has to run before any client connects, so
 * each test gets a fresh one first and drops it after the clients.
 */
#include "ClientHarness.h"
#include "ClientWindow.h"
#include "LogCapture.h"
#include "RecordingSteps.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "media/Player.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "widgets/DPIWidget4RoundPixmapV2.h"
#include "window/MainWindow.h"
#include "window/toolbar/MenuBar.h"
#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"
#include "window/participants/UsrPermissionItem.h"
#include "window/participants/UsrPermissionTable.h"
#include "window/participants/UsrPermissionWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

constexpr int kWaitMs = 15000;

} // namespace

// Two clients in lesson 10001 of the local service: one whole window, one
// data layer. The teaching side grants, revokes and removes through the
// rights popup and sees the student's row follow presence, rights, camera
// and speech; a student's ALT switches the microphone; a recording makes a
// file in the chosen folder and resumes in the same room.
class TestParticipantsFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    // Lives from init() to cleanup(); the accessors below dereference it or go through the
    // registry, so they may be used only between the two.
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ClientHarness> m_other;
    // One store serves the whole run: SetInstance() gets its address once, so what a test writes
    // here is still there for the next test.
    MemorySecretStore m_secrets;
    std::unique_ptr<nvclass::test::LogCapture> m_log;

    // The window's own data layer. The other client's is m_other->data(), and a test has to keep
    // the two apart to tell a sent change from a received one.
    DataManager* data() { return Nexus::GetDataManager(); }
    UserList& list() { return m_window->Left().Participants(); }
    UsrPermissionWidget& popup() { return m_window->Left().PermissionPopup(); }
    MenuBar& bar() { return m_window->Bottom().Bar(); }

    // A failed QVERIFY returns from this helper alone, and the calling test goes on to its next
    // line; the same holds for enterOther() and choose().
    void enterWindow(const QString& login, const QString& password)
    {
        QVERIFY(nvclass::test::LogIn(*m_window, login, password));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        m_window->show();
        // Tests compare widths and send clicks to widgets right after entering, so the layout is
        // settled here and not left to a later event.
        m_window->ForceLayout();
    }

    void enterOther(const QString& login)
    {
        // Blocks until the harness is ready in the lesson, so a test may read userId() and emit
        // its signals as soon as this returns.
        m_other = std::make_unique<ClientHarness>(*m_service, login);
        m_other->skipNetworkTest();
        m_other->enter(QStringLiteral("10001"));
        QVERIFY(m_other->waitUntilReady());
    }

    // Opens the popup on the row and clicks the entry with `text`.
    void choose(UserItem* row, const QString& text)
    {
        QTest::mouseClick(row, Qt::RightButton);
        QVERIFY(popup().isVisible());
        // Texts() and EntryAt() share one index. A missing text gives -1, which is caught and
        // reported with the text before EntryAt() could be asked for it.
        const int index = popup().Table()->Texts().indexOf(text);
        QVERIFY2(index >= 0, qPrintable(text));
        QTest::mouseClick(popup().Table()->EntryAt(index), Qt::LeftButton);
    }

    // The rights as the student's own client holds them, read after they came through the service,
    // not the teacher's record of them.
    int studentRights() { return m_other->data().Permission(); }

private slots:
    void initTestCase()
    {
        RegisterResources();
        // The settings go to a file under the test's home, apart from the one tst_roompassword
        // uses.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/participantsflow.ini"));
        SecretStore::SetInstance(&m_secrets);
    }

    void init()
    {
        // Created first and released last, so that the capture spans the start and the end of the
        // service and both clients.
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        // The window needs the address of a running service, which is known only after start().
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanup()
    {
        // Both clients go before the service they are connected to. The timings are shared by the
        // process, so they are put back for the next test.
        m_other.reset();
        m_window.reset();
        m_service.reset();
        m_log.reset();
        Timings::Instance().Reset();
    }

    void theTeacherControlsAStudentFromTheRow()
    {
        enterWindow(QStringLiteral("teacher"), QStringLiteral("teach123"));
        enterOther(QStringLiteral("student1"));
        const int student = m_other->userId();
        // Row() gives null until the student's presence has reached the teacher's list, hence the
        // wait before the pointer is taken.
        QTRY_VERIFY_WITH_TIMEOUT(list().Row(student), kWaitMs);
        // The pointer is used until the removal, so the list has to keep this widget while it
        // updates the row. After the removal only list().Row() is asked.
        UserItem* row = list().Row(student);
        QCOMPARE(row->Mode(), 2); // the teaching side's wide column
        // isVisibleTo() asks whether the icon would show if the row did, so a hidden or folded
        // ancestor does not change the answer.
        QVERIFY(row->CameraIcon()->isVisibleTo(row)); // no camera right yet
        const struct
        {
            const char* grant;
            const char* revoke;
            int bit;
        } rights[] = { { "允许开麦", "禁用开麦", PermissionMicrophone },
            { "允许视频", "禁用视频", PermissionCamera },
            { "允许画板", "禁用画板", PermissionWhiteboard },
            { "允许聊天", "禁用聊天", PermissionChat } };
        for (const auto& right : rights) {
            // The starting state is not assumed. A right already held is revoked first and then
            // granted again, one not held goes the other way, and both end as they began.
            const bool held = studentRights() & right.bit;
            choose(row, QString::fromUtf8(held ? right.revoke : right.grant));
            QTRY_COMPARE_WITH_TIMEOUT(bool(studentRights() & right.bit), !held, kWaitMs);
            // The student's copy and the teacher's record change separately, so each gets its own
            // wait before the opposite entry is looked up in the popup.
            QTRY_COMPARE_WITH_TIMEOUT(
                bool(data()->GetUserInfo(student)->m_dwPermission & right.bit), !held, kWaitMs);
            choose(row, QString::fromUtf8(held ? right.grant : right.revoke));
            QTRY_COMPARE_WITH_TIMEOUT(bool(studentRights() & right.bit), held, kWaitMs);
        }
        // Every right held: the row shows only the brush.
        for (const auto& right : rights) {
            if (!(studentRights() & right.bit))
                choose(row, QString::fromUtf8(right.grant));
        }
        // Comparing with the mask itself demands all its bits at once (149 = 128 + 16 + 4 + 1),
        // while other bits may be set as well.
        QTRY_COMPARE_WITH_TIMEOUT(data()->GetUserInfo(student)->m_dwPermission & 149, 149, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(row->WhiteboardIcon()->isVisibleTo(row), kWaitMs);
        QVERIFY(!row->CameraIcon()->isVisibleTo(row));
        QVERIFY(!row->MicIcon()->isVisibleTo(row));
        // Presence, speech and camera as the student reports them.
        emit m_other->data().UserStateChangeReq(3);
        QTRY_COMPARE_WITH_TIMEOUT(row->PresenceState(), 3, kWaitMs);
        emit m_other->data().LocalMicropStatusNofity(1);
        // The value 1 turns the ring on and 2 turns it off; both are waited for, as they reach the
        // teacher's row through the service.
        QTRY_VERIFY_WITH_TIMEOUT(row->IsSpeakingShown(), kWaitMs);
        emit m_other->data().LocalMicropStatusNofity(2);
        QTRY_VERIFY_WITH_TIMEOUT(!row->IsSpeakingShown(), kWaitMs);
        emit m_other->data().OpenVideo(true);
        QTRY_VERIFY_WITH_TIMEOUT(row->Avatar()->isPixmapBlur(), kWaitMs);
        // Removal: the student is sent out, the row goes.
        QSignalSpy exits(&m_other->data(), &DataManager::Exit);
        // The spy has to exist before this click, since it records only what is emitted after its
        // construction.
        choose(row, QStringLiteral("踢出教室"));
        QTRY_COMPARE_WITH_TIMEOUT(exits.count(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list().Row(student), kWaitMs);
    }

    // A renewed connection reads the participants anew, and the list holds
    // no speech: the rows follow it (one who fell silent meanwhile loses the
    // ring), and one who speaks on tells it again.
    void aRenewedConnectionShowsWhoSpeaksNow()
    {
        enterWindow(QStringLiteral("student1"), QStringLiteral("study123"));
        enterOther(QStringLiteral("teacher"));
        // A third client, local to this test: it is destroyed when the function returns, before
        // cleanup() takes the service down.
        ClientHarness silent(*m_service, QStringLiteral("student2"));
        silent.skipNetworkTest();
        silent.enter(QStringLiteral("10001"));
        QVERIFY(silent.waitUntilReady());
        const int speaker = m_other->userId();
        const int stopping = silent.userId();
        emit m_other->data().LocalMicropStatusNofity(1);
        emit silent.data().LocalMicropStatusNofity(1);
        // The row may not exist yet when polling starts, so its pointer is tested before the ring.
        QTRY_VERIFY_WITH_TIMEOUT(
            list().Row(speaker) && list().Row(speaker)->IsSpeakingShown(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            list().Row(stopping) && list().Row(stopping)->IsSpeakingShown(), kWaitMs);

        // Refusing new handshakes comes before the cut. Otherwise the window could reconnect at
        // once and receive the silence as an ordinary message.
        QVERIFY(m_service->refuseWebSocketHandshakes(403));
        QVERIFY(m_service->closeConnection(QString::number(data()->m_dwUserId)));
        QTRY_VERIFY_WITH_TIMEOUT(!data()->Channel()->IsConnected(), kWaitMs);
        emit silent.data().LocalMicropStatusNofity(2);
        // The teacher's copy losing the flag shows that the service has passed the change on while
        // the window was still offline.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(m_other->data().GetUserInfo(stopping)->m_dwActionStatus & ActionMicOn), kWaitMs);
        // Zero lifts the refusal, and the window then reconnects by itself; the test asks for no
        // new entry.
        QVERIFY(m_service->refuseWebSocketHandshakes(0));
        QTRY_VERIFY_WITH_TIMEOUT(data()->Channel()->IsConnected(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list().Row(stopping)->IsSpeakingShown(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(list().Row(speaker)->IsSpeakingShown(), kWaitMs);
    }

    void altSwitchesTheStudentsMicrophone()
    {
        enterOther(QStringLiteral("teacher"));
        enterWindow(QStringLiteral("student1"), QStringLiteral("study123"));
        const int student = data()->m_dwUserId;
        // The button's width serves as its state here: 98 without the right, 96 with it, and 88
        // while ALT is down.
        QCOMPARE(bar().TalkModeButton()->width(), 98); // no microphone right
        auto* player = qobject_cast<Player*>(Nexus::GetPane(Nexus::Pane::Player));
        QVERIFY(player);
        QSignalSpy mutes(player, &Player::MuteLocalAudio);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        // sendEvent() delivers at once and takes no ownership, so the results can be read on the
        // next line and both stack events are sent again below.
        QApplication::sendEvent(m_window.get(), &press);
        QApplication::sendEvent(m_window.get(), &release);
        QCOMPARE(mutes.count(), 0);
        emit m_other->data().LocalUsrPermChange(193, 10002, PermissionMicrophone, student);
        QTRY_VERIFY_WITH_TIMEOUT(data()->Permission() & PermissionMicrophone, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar().TalkModeButton()->width(), 96, kWaitMs);
        // Signals sent while the right arrived are dropped, so the count of 1 below belongs to the
        // key press.
        mutes.clear();
        QApplication::sendEvent(m_window.get(), &press);
        QCOMPARE(bar().TalkModeButton()->width(), 88);
        QCOMPARE(mutes.count(), 1);
        // takeFirst() also removes the entry, so the one taken after the release is the release's
        // own: 0 opens the microphone, 1 mutes it again.
        QCOMPARE(mutes.takeFirst().first().toInt(), 0);
        QApplication::sendEvent(m_window.get(), &release);
        QCOMPARE(mutes.takeFirst().first().toInt(), 1);
        // Free talk, then the teacher's push-to-talk brings hold-ALT back.
        bar().Voice().OnButtonWithFreePress();
        QCOMPARE(bar().Voice().VoiceMode(), 1);
        emit m_other->data().LocalUsrPermChange(224, 10001, PermissionPushToTalk, student);
        QTRY_COMPARE_WITH_TIMEOUT(bar().Voice().VoiceMode(), 2, kWaitMs);
    }

    void aRecordingIsAFileAndResumesInTheSameRoom()
    {
        QTemporaryDir folder;
        Nexus::GetSettings()->SetAudioRecordPath(folder.path());
        enterWindow(QStringLiteral("student1"), QStringLiteral("study123"));
        // RecordOnce() returns a description of what went wrong, and an empty text means success.
        const QString fault = nvclass::test::RecordOnce(bar(), folder.path());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Recording when the lesson is refreshed: it stops with the lesson
        // and starts again, in a new file, once the room is joined again.
        QTest::mouseClick(bar().Button(QStringLiteral("buttonRecord")), Qt::LeftButton);
        QTest::mouseClick(bar().RecordStart().StartButton(), Qt::LeftButton);
        QVERIFY(Nexus::GetSettings()->m_bRecording);
        m_window->OnCleanUp();
        // Read without waiting: the recording has to be stopped by the time OnCleanUp() returns.
        QVERIFY(!Nexus::GetSettings()->m_bRecording);
        // Both conditions must hold in the same poll, as being back in the room does not yet mean
        // that recording has resumed.
        QTRY_VERIFY_WITH_TIMEOUT(Nexus::GetProfile()->m_dwLoginPhase == LoginPhaseInClassroom
                && Nexus::GetSettings()->m_bRecording,
            20000);
        // Three files: one from RecordOnce(), one ended by the refresh, and one begun after the
        // room was joined again.
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(folder.path()).entryList({ "*.wav" }, QDir::Files).size(), 3, kWaitMs);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
NVCLASS_TEST_MAIN(TestParticipantsFlow)
#include "tst_participantsflow.moc"
