/*
 * Drives the real main window through a lesson's tool bar and checks each outcome twice where it
 * can: in what the bar shows and in what reached the media side. Media calls end either in a fake
 * player, whose mute switches are collected in a list, or in the window's own player over an
 * engine that records its calls. Each test gets a freshly started application object and a new
 * window from init(), then calls enter() to take a role and rights before it acts. The engine, the
 * system volume and the recordings folder are shared by the whole run, so init() clears the
 * engine's calls, and tests that set flags put them back.
 */
#include "FakePlayer.h"
#include "LogCapture.h"
#include "StuckMicrophone.h"
#include "TestEnv.h"
#include "WidgetChecks.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/NoticeCodes.h"
#include "core/Resources.h"
#include "core/ScaleTable.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "media/DeviceTest.h"
#include "media/DeviceTestForm.h"
#include "media/PaneCall.h"
#include "media/Player.h"
#include "media/ScreenShare.h"
#include "media/ScreenShareTable.h"
#include "platform/AvDeviceSource.h"
#include "platform/FixedWindowList.h"
#include "platform/MICVolumeAnalyse.h"
#include "platform/MemorySystemVolume.h"
#include "platform/RecordingRtcEngine.h"
#include "platform/UserDefaults.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiWidget.h"
#include "widgets/QMeter.h"
#include "window/MainWindow.h"
#include "window/MiddleArea.h"
#include "window/RightArea.h"
#include "window/toolbar/MenuBar.h"
#include "window/notices/MsgNotifyWindow.h"
#include "window/titlebar/TechSupportWidget.h"
#include "window/titlebar/TitleBar.h"
#include "window/TopArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <utility>

using nvclass::test::FakePlayer;

namespace {

// Opens URLs for the tests instead of the desktop.
class UrlSink : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices finds this method by its name through the meta-object system, so it has to
    // stay a slot that takes one QUrl. Renamed or moved out of the slots section, it would no
    // longer be called and the list would stay empty.
    void open(const QUrl& url) { urls << url; }

public:
    // Kept in the order of opening, so a comparison with a one-element list also proves that the
    // link was opened once.
    QList<QUrl> urls;
};

// `samples` 16-bit samples of silence but one, `peak`.
QByteArray Pcm16Peak(qint16 peak, int samples = 4)
{
    // The buffer starts as silence and the peak goes in at byte 2, the second sample. With the
    // default of 4 samples that is 8 bytes with bytes 2 and 3 set. It needs at least 2 samples, or
    // the write would run past the buffer.
    QByteArray bytes(2 * samples, '\0');
    qToLittleEndian<qint16>(peak, bytes.data() + 2);
    return bytes;
}

// Two speakers and two microphones under the names the engine lists them
// by; no cameras.
class TwoOfEach : public AvDeviceSource
{
public:
    QList<AvDevice> Devices(Kind kind) const override
    {
        // An empty list here is what makes the default camera below an empty device.
        if (kind == Camera)
            return {};
        const QString base
            = kind == Speaker ? QStringLiteral("扬声器 ") : QStringLiteral("麦克风 ");
        // The text stands in both of the first two fields, so what the device dialogs hand on is
        // the name and not an engine id such as "id-b".
        return { AvDevice { base + '1', base + '1', QVariant() },
            AvDevice { base + '2', base + '2', QVariant() } };
    }
    // value(0) gives a default-built device when the list is empty, as it is for cameras, where an
    // index access would be out of range.
    AvDevice DefaultDevice(Kind kind) const override { return Devices(kind).value(0); }
};

// The names are built from the same base and digit as in TwoOfEach, while the ids differ from
// them. A test that sees "id-b" selected therefore knows that the name was looked up in the
// engine's own list.
QList<RtcEngineDevice> EngineDevices(int type, const QString& base)
{
    return { { 0, type, QStringLiteral("id-a"), base + '1' },
        { 1, type, QStringLiteral("id-b"), base + '2' } };
}

constexpr int kAllChanges = 2 | 8 | 32 | 256;

} // namespace

// The tool bar: its buttons by role and recording state, the talk mode and
// push-to-talk, the microphone level and the speaking reports, the speaker
// and microphone mutes with their volumes, and the lesson recording.
class TestToolBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    // Registered with Nexus as a bare pointer, so it has to live as long as the window that may
    // call it. cleanup() takes the window down first for that reason.
    std::unique_ptr<FakePlayer> m_player;
    std::unique_ptr<nvclass::test::LogCapture> m_log;
    // One object for the whole run, handed out by pointer. A volume set by one test is still there
    // in the next, so a test that reads a volume sets it first.
    MemorySystemVolume m_volume;
    // Shared by the tests like the volume. Calls and prepared answers stay until something
    // replaces them, which is why init() clears the calls and sets the recording answer back to 0.
    RecordingRtcEngine m_engine;
    // A single folder for the whole run, deleted with the test object. Files that one test leaves
    // in it are still there for the next.
    QTemporaryDir m_records;

    // Asked of Nexus on each use and not kept, because init() releases the Nexus instance between
    // tests and a stored pointer could belong to the earlier one.
    DataManager* data() { return Nexus::GetDataManager(); }
    ProfileSettings* settings() { return Nexus::GetSettings(); }
    MenuBar& bar() { return m_window->Bottom().Bar(); }
    QPushButton* button(const char* name) { return bar().Button(QString::fromLatin1(name)); }

    // The own participant enters, as the registry announces it.
    void enter(int role, int permission, int action = ActionMicOff | ActionCameraOff)
    {
        // The identity, room and action status are in place before the panes and the bar build
        // themselves for the role. The permission follows once the bar exists, so it arrives as a
        // change. The mute list is emptied last: whatever the entry itself switched is not
        // counted, while m_fakeMuted keeps the state the entry left.
        data()->m_dwUserId = 1;
        data()->m_dwUserRole = role;
        data()->m_strRoomId = QStringLiteral("room-1");
        data()->SetActionStatus(action);
        m_window->Left().UpdateUIByRole();
        bar().InitUI();
        data()->SetPermission(permission);
        m_window->show();
        m_window->OnLayoutRefresh();
        MuteCalls().clear();
    }

    // The stand-in video pane's microphone switches, each a change.
    QList<int>& MuteCalls() { return m_mutes; }
    // Holds 0 for opened and 1 for muted, in order. Hold and release of ALT therefore reads { 0, 1
    // }.
    QList<int> m_mutes;
    // The state after the last switch, against which the next one is compared. It starts muted, so
    // a mute sent first of all is not taken for a change.
    bool m_fakeMuted = true;

    // The window's own video pane, over the recording engine, in the stand-in's place.
    Player& realPlayer()
    {
        // Replaces the fake player's registration, after which mute switches are to be read from
        // the engine with engineMuted() and not from MuteCalls(). Calling it again sets the same
        // pane once more, which the "media joined" step relies on.
        Player& player = m_window->Right().PlayerPane();
        Nexus::SetPane(Nexus::Pane::Player, &player);
        return player;
    }

    // Whether the engine's microphone is muted, by what it was told last:
    // an engine starts muted.
    bool engineMuted() const
    {
        // Works on one copy of the list and walks it from the end, so the latest mute call
        // decides. After a mute with true and then one with false, the answer is false, however
        // many other calls followed.
        const QList<RecordingRtcEngine::Call> calls = m_engine.Calls();
        for (auto call = calls.crbegin(); call != calls.crend(); ++call) {
            if (call->operation == QLatin1String("MuteLocalAudioStream"))
                return call->arguments.value(0).toBool();
        }
        return true;
    }

    // The bar shows the microphone open: not greyed, and free talk or ALT held.
    bool barShowsOpen()
    {
        // Judged from the pictures alone, so it shares no state with the code that mutes the
        // engine. The greyed microphone outweighs the talk mode: in free talk with the user's mute
        // on, the first condition fails and the bar counts as closed.
        const QString talk = sheet("buttonTalkMode");
        return !sheet("buttonMacphone").contains(QLatin1String("footer_icon_microphone_disable"))
            && (talk.contains(QLatin1String("footer_icon_free_normal"))
                || talk.contains(QLatin1String("footer_icon_alt_press")));
    }

    // One thing that happens to the microphone in a lesson, by name.
    void happen(const QString& step)
    {
        // The names serve as data in the step lists of the test rows, and also as the text of a
        // failure. The table is rebuilt on each call, which keeps the lambdas tied to the current
        // window.
        const QMap<QString, std::function<void()>> steps {
            { "free talk", [this] { bar().Voice().OnButtonWithFreePress(); } },
            { "hold ALT", [this] { bar().Voice().OnButtonWithCmdPress(); } },
            { "own login again", // a reconnect: the service announces the own user again
                [this] { emit data()->SelfLogin(data()->GetUserInfo(1)); } },
            { "lesson left", [this] { bar().OnCleanUp(); } },
            { "listed without the right", [this] { data()->SetPermission(0); } },
            { "listed with the right", [this] { data()->SetPermission(PermissionMicrophone); } },
            { "revoked", // the teacher's rights message, as the data layer applies it
                [this] {
                    // The right is taken away before the mute is announced, so whoever handles the
                    // signal already finds the permission gone. A grant below keeps the same
                    // order.
                    data()->SetPermission(0);
                    emit data()->MuteLocalAudio(1);
                } },
            { "granted",
                [this] {
                    data()->SetPermission(PermissionMicrophone);
                    // Mode 2 is hold ALT, the value VoiceMode() gives after push-to-talk is
                    // chosen. A grant from the teacher therefore does not bring free talk back.
                    emit data()->TalkModeChanged(2);
                } },
            { "teacher's push-to-talk", [this] { emit data()->ButtonWithCmdPress(); } },
            { "ALT down", [this] { key(QEvent::KeyPress); } },
            { "ALT up", [this] { key(QEvent::KeyRelease); } },
            { "window left",
                [this] {
                    // Sent straight to the window, so the result does not depend on a desktop that
                    // really moves the focus.
                    QEvent deactivate(QEvent::WindowDeactivate);
                    QApplication::sendEvent(m_window.get(), &deactivate);
                } },
            { "microphone button", [this] { bar().MuteAudioInput(); } },
            { "media down", [this] { bar().SetMediaConnected(false); } },
            { "media back", [this] { bar().SetMediaConnected(true); } },
            { "media joined", // the first join's own steps
                [this] { realPlayer().OnJoinAgoraSuccessed(); } },
        };
        // An unknown name has to stop here: value() would return an empty function, and calling
        // that throws. The check leaves this helper but not the calling test, which goes on to its
        // own checks with the failure already recorded.
        QVERIFY2(steps.contains(step), qPrintable(step));
        steps.value(step)();
    }

    // Delivered directly and handled before the call returns, with no need for keyboard focus.
    // `repeat` marks the events a held key produces by itself, which must not count as a new press
    // or a release.
    void key(QEvent::Type type, bool repeat = false)
    {
        QKeyEvent event(type, Qt::Key_Alt, Qt::AltModifier, QString(), repeat);
        QApplication::sendEvent(m_window.get(), &event);
    }

    // The tests recognise a button's state by the picture its style sheet names, so renaming a
    // picture file means changing the expectations here too.
    QString sheet(const char* name) { return button(name)->styleSheet(); }

private slots:
    void initTestCase()
    {
        // Comes before any window is built, as the pictures in the style sheets are looked up
        // among the compiled-in resources.
        RegisterResources();
        // Settings go to a file in the tests' own home, which keeps the user's real ones out of
        // the results.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/toolbar.ini"));
        SystemVolume::SetInstance(&m_volume);
        RtcEngine::SetInstance(&m_engine);
    }

    // The engine is a member of this object, so the global pointer to it is dropped before the
    // object goes.
    void cleanupTestCase() { RtcEngine::SetInstance(nullptr); }

    void init()
    {
        // The capture begins before the application object starts, so that messages from the start
        // are covered by the check in cleanup() as well.
        m_log = std::make_unique<nvclass::test::LogCapture>();
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        // A fixed scale and, below, a fixed window size: the pixel positions expected in the tests
        // hold for these values.
        ApplyScaleValue(QStringLiteral("1.5"), *Nexus::GetProfile());
        settings()->SetAudioRecordPath(m_records.path());
        m_window = std::make_unique<MainWindow>();
        // The window registers its own panes first and the fake player takes the player's place
        // afterwards. The other way round, the window's registration would replace the fake.
        m_window->RegisterNexusObjects();
        m_window->Left(); // the lesson's panes built before the stand-in takes a place
        m_window->resize(1366, 768);
        m_player = std::make_unique<FakePlayer>();
        Nexus::SetPane(Nexus::Pane::Player, m_player.get());
        // The engine acts on a change only: what changes is recorded.
        m_fakeMuted = true;
        // exchange() stores the new state and returns the old one, and the value is kept when the
        // two differ. From the muted start, the calls 1, 0, 0, 1 leave { 0, 1 }: the first 1 and
        // the second 0 change nothing.
        connect(m_player.get(), &FakePlayer::MuteLocalAudio, this, [this](int mute) {
            if (std::exchange(m_fakeMuted, mute != 0) != (mute != 0))
                m_mutes << mute;
        });
        m_mutes.clear();
        // Calls made while the window was being built are dropped, so a test that looks at the
        // first or last call sees its own. The answer is set again because one test makes the
        // engine refuse with -1.
        m_engine.ClearCalls();
        m_engine.SetAnswer(QStringLiteral("StartAudioRecording"), 0);
    }

    void cleanup()
    {
        // The window goes before the fake player it may still call, and the log is checked after
        // both, so a relay fault during the teardown fails the test too.
        m_window.reset();
        m_player.reset();
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    void theButtonsFollowTheRoleAndTheRecording_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<int>>("fromRight"); // record, mix, share, report, mark; 0 hidden
        QTest::newRow("teaching side")
            << 4 << false
            << QStringList { "buttonAudioMix", "buttonScreenShare", "buttonCourseReport" }
            << QList<int> { 39, 82, 119, 226, 0 };
        // Recording moves the whole right group 65 pixels to the left to make room for the status
        // button: 39 becomes 104, 82 becomes 147, 119 becomes 184 and 226 becomes 291. The
        // student's mark button goes from 108 to 173 in the same way.
        QTest::newRow("teaching side recording")
            << 4 << true
            << QStringList { "buttonAudioMix", "buttonScreenShare", "buttonCourseReport",
                   "buttonRecordStatus" }
            << QList<int> { 104, 147, 184, 291, 0 };
        QTest::newRow("student") << 5 << false << QStringList { "buttonMark" }
                                 << QList<int> { 39, 0, 0, 0, 108 };
        QTest::newRow("student recording")
            << 5 << true << QStringList { "buttonMark", "buttonRecordStatus" }
            << QList<int> { 104, 0, 0, 0, 173 };
        QTest::newRow("auditor") << 6 << false << QStringList { "buttonMark" }
                                 << QList<int> { 39, 0, 0, 0, 108 };
        QTest::newRow("listener") << 7 << false << QStringList { "buttonMark" }
                                  << QList<int> { 39, 0, 0, 0, 108 };
    }

    void theButtonsFollowTheRoleAndTheRecording()
    {
        QFETCH(int, role);
        QFETCH(bool, recording);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, fromRight);
        // Set before enter(), so the bar is built and laid out with the recording state already
        // known.
        settings()->m_bRecording = recording;
        enter(role, PermissionMicrophone);
        const int w = bar().width();
        // The bar fills the bottom 40 pixels to the right of the left pane, so its top is at 728
        // in a window 768 high.
        QCOMPARE(bar().geometry(), QRect(m_window->Left().width(), 768 - 40, w, 40));
        const char* optional[] = { "buttonAudioMix", "buttonScreenShare", "buttonCourseReport",
            "buttonMark", "buttonRecordStatus" };
        // Visibility is asked relative to the bar, which tells whether the button itself was
        // hidden whatever the state of the window around it.
        for (const char* name : optional)
            QCOMPARE(button(name)->isVisibleTo(&bar()), shown.contains(QLatin1String(name)));
        const char* placed[] = { "buttonRecord", "buttonAudioMix", "buttonScreenShare",
            "buttonCourseReport", "buttonMark" };
        // The index runs through both lists, so `placed` has to keep the order of the "fromRight"
        // column. A 0 marks a hidden button, whose position means nothing and is not compared.
        for (int i = 0; i < 5; ++i) {
            if (fromRight[i])
                QCOMPARE(button(placed[i])->x(), w - fromRight[i]);
        }
        // Starting 65 from the right edge and 55 wide, the status button leaves a margin of 10
        // pixels.
        if (recording)
            QCOMPARE(button("buttonRecordStatus")->geometry(), QRect(w - 65, 12, 55, 16));
        // The left group is the same for everyone.
        QCOMPARE(button("buttonAudioOutput")->pos(), QPoint(10, 8));
        QCOMPARE(button("buttonVideo")->x(), 53);
        QCOMPARE(button("buttonDeviceSetting")->x(), 96);
        QCOMPARE(button("buttonMacphone")->x(), 139);
        QCOMPARE(button("buttonTalkMode")->geometry(), QRect(178, 2, 96, 39));
        QCOMPARE(bar().Meter()->geometry(), QRect(289, 12, 60, 16));
        settings()->m_bRecording = false;
    }

    // Every picture the bar's style sheets name, in each of its states, is
    // compiled in: a missing one would only be a blank button.
    void everyPictureOfTheBarIsThere()
    {
        // The group takes what stands between the brackets of url(...), up to the first closing
        // one. Quotes are not stripped, so a quoted path in a style sheet would fail the file
        // check below.
        const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        QSet<QString> pictures;
        const auto collect = [&] {
            // findChildren() returns the descendants without the bar itself, so the bar is added
            // by hand, as is the note about a finished recording. Style sheets are read as they
            // are now, hence a new collection after each step.
            QList<QWidget*> widgets = bar().findChildren<QWidget*>();
            widgets << &bar().RecordNote() << &bar();
            for (const QWidget* widget : widgets) {
                auto matches = url.globalMatch(widget->styleSheet());
                while (matches.hasNext())
                    pictures << matches.next().captured(1).trimmed();
            }
        };
        enter(4, PermissionMicrophone | PermissionCamera, ActionCameraOn);
        collect();
        // The steps build on one another: free talk, for example, is reached with the right given
        // back two steps earlier. Changing their order changes which pictures appear.
        const std::function<void()> steps[] = { [this] { data()->SetPermission(0); },
            [this] { data()->SetPermission(PermissionMicrophone); },
            [this] { key(QEvent::KeyPress); }, [this] { key(QEvent::KeyRelease); },
            [this] { bar().Voice().OnButtonWithFreePress(); }, [this] { bar().MuteAudioOutput(); },
            [this] { bar().MuteAudioInput(); },
            [this] {
                // The flag is set by hand and the bar told to look at it again, which shows the
                // recording state without starting the engine.
                settings()->m_bRecording = true;
                bar().OnUpdateAudioRecordStatus();
            },
            [this] { data()->SetActionStatus(ActionCameraOff); } };
        for (const auto& step : steps) {
            step();
            collect();
        }
        settings()->m_bRecording = false;
        settings()->m_dwMicState = 0;
        settings()->m_dwSpeakerState = 0;
        // Without a lower bound, a pattern that matched nothing would leave the set empty and the
        // loop below would pass without a check.
        QVERIFY(pictures.size() >= 25);
        for (const QString& picture : pictures)
            QVERIFY2(QFile::exists(picture), qPrintable(picture));
    }

    void theTalkModeButtonFollowsRightAndMode()
    {
        enter(5, 0);
        // The width tells the state apart along with the picture: 98 without the right, 96 for
        // hold ALT, 88 while ALT is down and 68 in free talk.
        QCOMPARE(button("buttonTalkMode")->width(), 98);
        QVERIFY(sheet("buttonTalkMode").contains("footer_icon_disable_normal.png"));
        QVERIFY(sheet("buttonMacphone").contains("footer_icon_microphone_disable.png"));
        // Without the right the panel does not open.
        QTest::mouseClick(button("buttonTalkMode"), Qt::LeftButton);
        QVERIFY(!bar().Voice().isVisible());
        data()->SetPermission(PermissionMicrophone);
        QCOMPARE(button("buttonTalkMode")->width(), 96);
        QVERIFY(sheet("buttonMacphone").contains("footer_icon_microphone_normal.png"));
        QTest::mouseClick(button("buttonTalkMode"), Qt::LeftButton);
        QVERIFY(bar().Voice().isVisible());
        const QPoint talk = button("buttonTalkMode")->mapTo(m_window.get(), QPoint(0, 0));
        // The panel stands directly on the button: it is 102 high and starts 102 above the
        // button's top. Its left edge lies 20 pixels further left.
        QCOMPARE(bar().Voice().geometry(), QRect(talk.x() - 20, talk.y() - 102, 150, 102));
        QTest::mouseClick(bar().Voice().FreeTalkButton(), Qt::LeftButton);
        QVERIFY(!bar().Voice().isVisible());
        QCOMPARE(bar().Voice().VoiceMode(), 1);
        QCOMPARE(button("buttonTalkMode")->width(), 68);
        QVERIFY(sheet("buttonMacphone").contains("footer_icon_microphone_using.png"));
        QCOMPARE(MuteCalls(), QList<int> { 0 });
        // Back to hold ALT: muted at once, and the speech the room shows ends.
        QSignalSpy reports(data(), &DataManager::LocalMicropStatusNofity);
        // Marks the own user as speaking for the room. Without it there would be no speech to end,
        // and the switch to hold ALT is expected to send exactly one report with the value 2.
        data()->SetActionStatus(ActionMicOn | ActionCameraOff);
        emit bar().ButtonWithCmdPress(); // the teacher's push-to-talk
        QCOMPARE(bar().Voice().VoiceMode(), 2);
        QCOMPARE(button("buttonTalkMode")->width(), 96);
        QCOMPARE(MuteCalls(), (QList<int> { 0, 1 }));
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.first().first().toInt(), 2);
        // The same mode again only closes the panel.
        emit bar().ButtonWithCmdPress();
        QCOMPARE(MuteCalls().size(), 2);
    }

    // Follows one press through its whole life: opened once, kept open by a new layout and by key
    // repeats, closed once on release. The action status says "speaking" from the start, so the
    // release has a speech to end and one report is due.
    void altHeldOpensTheMicrophone()
    {
        enter(5, PermissionMicrophone, ActionMicOn);
        QSignalSpy reports(data(), &DataManager::LocalMicropStatusNofity);
        key(QEvent::KeyPress);
        QCOMPARE(button("buttonTalkMode")->width(), 88);
        QVERIFY(sheet("buttonTalkMode").contains("footer_icon_alt_press.png"));
        QVERIFY(sheet("buttonMacphone").contains("footer_icon_microphone_using.png"));
        m_window->ForceLayout(); // a new layout while ALT is held
        QCOMPARE(button("buttonTalkMode")->width(), 88);
        // Both halves of an automatic repeat are sent, as a held key can deliver them. If the
        // repeated release counted, the list would already read { 0, 1 } here.
        key(QEvent::KeyPress, true);
        key(QEvent::KeyRelease, true);
        QCOMPARE(MuteCalls(), QList<int> { 0 });
        key(QEvent::KeyRelease);
        QCOMPARE(button("buttonTalkMode")->width(), 96);
        QCOMPARE(MuteCalls(), (QList<int> { 0, 1 }));
        QCOMPARE(reports.count(), 1);
        QCOMPARE(bar().Meter()->value(), 0.0);
        // With the microphone muted by the user, ALT does nothing.
        settings()->m_dwMicState = 1;
        key(QEvent::KeyPress);
        QCOMPARE(MuteCalls().size(), 2);
        settings()->m_dwMicState = 0;
        // In free talk ALT is just a key.
        bar().Voice().OnButtonWithFreePress();
        // Choosing free talk has just opened the microphone and left a 0 in the list, which has to
        // go before ALT can be shown to add nothing.
        MuteCalls().clear();
        key(QEvent::KeyPress);
        key(QEvent::KeyRelease);
        QVERIFY(MuteCalls().isEmpty());
    }

    // Switching away while ALT is held: the release never comes, so the
    // microphone closes then, also with the speaker muted.
    void leavingTheWindowEndsPushToTalk_data()
    {
        QTest::addColumn<int>("speakerMuted");
        QTest::newRow("speaker on") << 0;
        QTest::newRow("speaker muted") << 1;
    }

    void leavingTheWindowEndsPushToTalk()
    {
        QFETCH(int, speakerMuted);
        enter(5, PermissionMicrophone, ActionMicOn);
        // The speaker's mute is set directly in the settings. It must not keep the microphone from
        // closing when the window is left.
        settings()->m_dwSpeakerState = speakerMuted;
        QSignalSpy reports(data(), &DataManager::LocalMicropStatusNofity);
        key(QEvent::KeyPress);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(m_window.get(), &deactivate);
        QCOMPARE(MuteCalls(), (QList<int> { 0, 1 }));
        QCOMPARE(button("buttonTalkMode")->width(), 96);
        QCOMPARE(reports.count(), 1);
        // Nothing more on the next deactivation.
        QApplication::sendEvent(m_window.get(), &deactivate);
        // ALT was never released, yet the first deactivation ended the hold, so a second one finds
        // nothing to close.
        QCOMPARE(MuteCalls().size(), 2);
        settings()->m_dwSpeakerState = 0;
    }

    void theLevelDrivesMeterAndReports()
    {
        enter(5, PermissionMicrophone, ActionMicOff);
        AudioInfo* sink = bar().LevelSink();
        QVERIFY(sink);
        // A QIODevice refuses data until it is open, so the sink is opened by hand and the test
        // plays the part of the sound system.
        sink->open(QIODevice::WriteOnly);
        QSignalSpy reports(data(), &DataManager::LocalMicropStatusNofity);
        const QAudioFormat format = sink->Format();
        // Counts samples over all channels, not frames. At 48000 Hz with 2 channels, half a second
        // is 24000 frames and so 48000 samples.
        const int halfSecond = format.sampleRate() / 2 * format.channelCount();
        // The added 1 keeps the peak just above the 5 percent mark after the cast cuts the
        // fraction: 1639.35 becomes 1639, and 1639 / 32767 is a little over 0.05. The next peak
        // does the same for 34 percent with 11141.
        sink->write(Pcm16Peak(qint16(0.05 * 32767 + 1)));
        QCOMPARE(bar().Meter()->value(), 15.0);
        sink->write(Pcm16Peak(qint16(0.34 * 32767 + 1), halfSecond));
        QCOMPARE(bar().Meter()->value(), 100.0);
        // Two measurements run before the room's answer has set the action status. The report must
        // still go out once, so the bar cannot rely on that status alone to know that it has
        // already told.
        bar().CalcuMicroVolum();
        bar().CalcuMicroVolum();
        QCOMPARE(reports.count(), 1); // once, the echo on its way or not
        QCOMPARE(reports.last().first().toInt(), 1);
        data()->SetActionStatus(ActionMicOn);
        bar().CalcuMicroVolum();
        QCOMPARE(reports.count(), 1);
        // A second of quiet audio ends the speech, told once.
        sink->write(Pcm16Peak(0, 2 * halfSecond));
        bar().CalcuMicroVolum();
        bar().CalcuMicroVolum();
        QCOMPARE(reports.count(), 2);
        QCOMPARE(reports.last().first().toInt(), 2);
        // Released with the lesson: nothing measures until the next one.
        bar().OnCleanUp();
        // After the clean-up the sink is gone, and even an explicit start command must not bring
        // it back before the next lesson.
        QVERIFY(!bar().LevelSink());
        bar().StartAudioMeasureCmd(MenuBar::MeasureStart);
        QVERIFY(!bar().LevelSink());
    }

    // A sound server that never tells the microphone's stream is ready
    // keeps the meter's device opening for good: the window goes on all the
    // same, the lesson's end closes the meter, and the reader goes once the
    // opening ends.
    void aMicrophoneThatNeverOpensLeavesTheWindowFree()
    {
        nvclass::test::StuckMicrophone microphone;
        // The opener is replaced before enter(), so that no real device is asked for when the bar
        // starts to measure.
        bar().SetMicrophoneOpener(microphone.Opener());
        enter(5, PermissionMicrophone, ActionMicOn);
        happen("free talk");
        QVERIFY(microphone.OpensApart());
        // An expected message has to be announced before the call that logs it. It is a check as
        // well: the test fails if the message never comes.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("device is still opening"));
        bar().OnCleanUp();
        QVERIFY(!bar().LevelSink());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device cannot be read"));
        microphone.Answer();
        // The reader goes some time after the opening has been answered, so the test keeps the
        // event loop running until then and does not ask just once.
        QTRY_VERIFY(microphone.Gone());
    }

    // An unmute gives back the system's volume, not a volume the slider was
    // never set to; the speaker's picture follows the mute through a new
    // layout.
    void unmutingTheSpeakerRestoresTheSystemVolume()
    {
        m_volume.output = 0.6f;
        enter(5, PermissionMicrophone);
        emit bar().UpdateVolumInfo();
        // The slider runs to 255: 0.6 of it is 153. Showing the system's volume is not a change by
        // the user, so nothing may have been sent to the player yet.
        QCOMPARE(bar().OutputSlider().value(), 153);
        QVERIFY(m_player->outVolumes.isEmpty());
        QTest::mouseClick(button("buttonAudioOutput"), Qt::LeftButton);
        QCOMPARE(m_player->outVolumes, QList<int> { 0 });
        QVERIFY(sheet("buttonAudioOutput").contains("footer_icon_audio4_normal.png"));
        m_window->ForceLayout();
        QVERIFY(sheet("buttonAudioOutput").contains("footer_icon_audio4_normal.png"));
        // Hovering a muted speaker opens no slider.
        QEvent enterEvent(QEvent::Enter);
        // The pointer is not really moved: the event that hovering would cause is sent to the
        // button. That keeps the test independent of where the mouse is.
        QApplication::sendEvent(button("buttonAudioOutput"), &enterEvent);
        QVERIFY(!bar().OutputSlider().isVisible());
        QTest::mouseClick(button("buttonAudioOutput"), Qt::LeftButton);
        // The mute sent 0 and the unmute the 153 read from the system. Had the mute overwritten
        // the remembered volume, the second value would be 0.
        QCOMPARE(m_player->outVolumes, (QList<int> { 0, 153 }));
        QVERIFY(bar().OutputSlider().isVisible());
        QVERIFY(sheet("buttonAudioOutput").contains("footer_icon_audio1_normal-.png"));
    }

    void theMicrophoneSliderOpensAtTheSystemVolume()
    {
        m_volume.input = 0.5f;
        enter(5, PermissionMicrophone);
        QEvent enterEvent(QEvent::Enter);
        QApplication::sendEvent(button("buttonMacphone"), &enterEvent);
        QVERIFY(bar().InputSlider().isVisible());
        // Half of 255 is 127.5, and the fraction is dropped. Opening the slider also passes this
        // value to the player, as the next check shows.
        QCOMPARE(bar().InputSlider().value(), 127);
        QCOMPARE(m_player->inVolumes.last(), 127);
        // A press in the window leaves the sliders alone.
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(600, 300));
        QVERIFY(bar().InputSlider().isVisible());
        // Muting the microphone closes it and keeps it closed.
        QTest::mouseClick(button("buttonMacphone"), Qt::LeftButton);
        QVERIFY(!bar().InputSlider().isVisible());
        QVERIFY(m_fakeMuted);
        QApplication::sendEvent(button("buttonMacphone"), &enterEvent);
        QVERIFY(!bar().InputSlider().isVisible());
        QTest::mouseClick(button("buttonMacphone"), Qt::LeftButton);
        QVERIFY(bar().InputSlider().isVisible());
        QVERIFY(m_fakeMuted); // hold ALT: still muted until ALT
        settings()->m_dwMicState = 0;
    }

    // Whatever reaches the microphone's state, the engine sends the
    // microphone exactly while the bar shows it open, checked after every
    // step on the engine itself.
    void theEngineMicrophoneFollowsTheBar_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("open"); // at the end
        // Most rows begin in free talk, because there the microphone is open without a key held
        // and a step that closes it can be seen.
        const QString free = QStringLiteral("free talk");
        QTest::newRow("free talk") << QStringList { free } << true;
        QTest::newRow("a reconnect's own login in free talk")
            << QStringList { free, "own login again" } << true;
        QTest::newRow("a reconnect's own login with ALT held")
            << QStringList { "ALT down", "own login again" } << true;
        QTest::newRow("a reconnect's own login with ALT held, then let go")
            << QStringList { "ALT down", "own login again", "ALT up" } << false;
        QTest::newRow("a reconnect's own login without the right any more")
            << QStringList { free, "listed without the right", "own login again" } << false;
        // The talk mode belongs to one lesson. After leaving, the next login starts in hold ALT
        // again, with the microphone closed.
        QTest::newRow("the next lesson's own login after free talk")
            << QStringList { free, "lesson left", "own login again" } << false;
        QTest::newRow("the right gone from a list fetched again")
            << QStringList { free, "listed without the right" } << false;
        // A list that is fetched again only interrupts free talk: once the right is back, the
        // microphone opens again. This differs from a grant by the teacher two rows down, which
        // sets hold ALT.
        QTest::newRow("the right back in a list fetched again")
            << QStringList { free, "listed without the right", "listed with the right" } << true;
        // Losing the right ends the hold for good. ALT has to be pressed anew, although the key
        // was never let go.
        QTest::newRow("ALT held as the right goes and comes back") << QStringList { "ALT down",
            "listed without the right", "listed with the right" } << false;
        QTest::newRow("revoked and granted again by the teacher")
            << QStringList { free, "revoked", "granted" } << false;
        QTest::newRow("granted again, then ALT")
            << QStringList { free, "revoked", "granted", "ALT down" } << true;
        QTest::newRow("the teacher's push-to-talk")
            << QStringList { free, "teacher's push-to-talk" } << false;
        QTest::newRow("hold ALT chosen") << QStringList { free, "hold ALT" } << false;
        QTest::newRow("ALT held and let go") << QStringList { "ALT down", "ALT up" } << false;
        QTest::newRow("ALT held, the window left")
            << QStringList { "ALT down", "window left" } << false;
        QTest::newRow("muted by the user in free talk")
            << QStringList { free, "microphone button" } << false;
        QTest::newRow("muted and opened again by the user")
            << QStringList { free, "microphone button", "microphone button" } << true;
        // The user's own mute outranks the key, so holding ALT does not open a microphone that was
        // switched off at the button.
        QTest::newRow("muted by the user, then ALT")
            << QStringList { "microphone button", "ALT down" } << false;
        QTest::newRow("media down in free talk") << QStringList { free, "media down" } << false;
        QTest::newRow("media back in free talk")
            << QStringList { free, "media down", "media back" } << true;
        QTest::newRow("ALT while media is down")
            << QStringList { "media down", "ALT down" } << false;
        QTest::newRow("the first media join in free talk")
            << QStringList { free, "media joined" } << true;
    }

    void theEngineMicrophoneFollowsTheBar()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, open);
        // The window's own player has to be in place before enter(), or the mute calls would go to
        // the fake and the engine would have nothing to show.
        realPlayer();
        // The own user has to be in the registry under the id that enter() uses, because the "own
        // login again" step looks up user 1 and announces it.
        auto self = UserInfoPtr::create();
        self->m_dwUid = 1;
        self->m_dwRole = 5;
        self->m_dwPermission = PermissionMicrophone;
        data()->PutUser(self);
        enter(5, PermissionMicrophone, ActionMicOn);
        // Both sides are closed before the first step. Without this, a row expected to end closed
        // could pass without having started from a known state.
        QVERIFY(engineMuted());
        QVERIFY(!barShowsOpen());
        for (const QString& step : steps) {
            happen(step);
            // Some changes reach the microphone through queued relays. They have to be delivered
            // before the comparison, or it would see the bar and the engine at different moments.
            QCoreApplication::processEvents(); // what the registry relays queued
            QVERIFY2(engineMuted() == !barShowsOpen(), qPrintable(QStringLiteral("after ") + step));
        }
        // The loop proves that the bar and the engine agree, and these two lines that they agree
        // on the right state. Two sides stuck on closed would pass the loop.
        QCOMPARE(barShowsOpen(), open);
        QCOMPARE(engineMuted(), !open);
        settings()->m_dwMicState = 0;
    }

    // A window shared with the computer's sound leaves the talk mode and the
    // microphone as the user set them, while it runs and after it ends; the
    // sound goes with the share.
    void aShareWithSoundLeavesTheMicrophoneAlone_data()
    {
        QTest::addColumn<bool>("freeTalk");
        QTest::addColumn<bool>("micMuted");
        QTest::newRow("hold ALT") << false << false;
        QTest::newRow("free talk") << true << false;
        QTest::newRow("muted by the user") << true << true;
    }

    void aShareWithSoundLeavesTheMicrophoneAlone()
    {
        QFETCH(bool, freeTalk);
        QFETCH(bool, micMuted);
        FixedWindowList windows;
        // A single window, so the first item of the picker's table is sure to be this one.
        windows.windows = { WindowDescription {
            true, QStringLiteral("编辑器"), 4242, QRectF(0, 0, 800, 600), 0x2a00007, 0 } };
        WindowList::SetInstance(&windows);
        // Declared after the list, so it runs first on leaving the test: the global pointer is
        // cleared while the list still exists, also when a check fails half way.
        const auto restore = qScopeGuard([] { WindowList::SetInstance(nullptr); });
        Player& player = realPlayer();
        // Ends the share if a check fails while it runs. On a passing run it calls the stop a
        // second time, so stopping has to be harmless when no share is left.
        const auto stop = qScopeGuard([&player] { player.OnStopCreenShare(); });
        enter(4, PermissionMicrophone);
        if (freeTalk)
            bar().Voice().OnButtonWithFreePress();
        if (micMuted)
            bar().MuteAudioInput();
        const int mode = bar().Voice().VoiceMode();
        const bool muted = engineMuted();
        // Open needs free talk and no mute by the user. The rows give muted, open and muted, so
        // the share is tried against both states of the microphone.
        QCOMPARE(muted, !freeTalk || micMuted);

        QTest::mouseClick(button("buttonScreenShare"), Qt::LeftButton);
        ScreenShare* picker = ScreenShare::Current();
        QVERIFY(picker && picker->Table());
        QVERIFY(picker->SoundCheckBox()->isChecked());
        picker->Table()->SetSelectedItem(picker->Table()->ItemAt(0));
        // Choosing a window must not start anything: the capture begins with the share button.
        QVERIFY(!m_engine.Operations().contains(QStringLiteral("StartScreenCaptureByWindowId")));
        picker->ShareButton()->click();
        QVERIFY(picker->IsSharing());
        QVERIFY(m_engine.Operations().contains(QStringLiteral("StartScreenCaptureByWindowId")));
        // Kept in one local list, so that begin() and end() below belong to the same container.
        const QList<RecordingRtcEngine::Call> calls = m_engine.Calls();
        QVERIFY(std::any_of(calls.begin(), calls.end(), [](const RecordingRtcEngine::Call& call) {
            return call.operation == QLatin1String("EnableLoopbackRecording")
                && call.arguments.value(0).toBool();
        }));
        QCOMPARE(bar().Voice().VoiceMode(), mode);
        QCOMPARE(engineMuted(), muted);
        QCOMPARE(barShowsOpen(), !muted);

        player.OnStopCreenShare();
        QCOMPARE(bar().Voice().VoiceMode(), mode);
        QCOMPARE(engineMuted(), muted);
        QCOMPARE(barShowsOpen(), !muted);
        settings()->m_dwMicState = 0;
    }

    // While the media channel is down the bar says so for as long as it
    // lasts, in the lost-media notice's words, where the meter was, without
    // covering any control; the banner's hiding leaves it.
    void aLastingSignWhileMediaIsDown_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("recording");
        QTest::newRow("1366x768 teacher recording") << QSize(1366, 768) << 4 << true;
        QTest::newRow("1000x640 student") << QSize(1000, 640) << 5 << false;
    }

    void aLastingSignWhileMediaIsDown()
    {
        QFETCH(QSize, window);
        QFETCH(int, role);
        QFETCH(bool, recording);
        // The banner normally stays longer: at 50 ms the test can wait for it to hide. The guard
        // puts the timings back, as they are shared with the other tests.
        Timings::Instance().noticeBannerMs = 50;
        const auto restore = qScopeGuard([] { Timings::Instance().Reset(); });
        m_window->resize(window);
        settings()->m_bRecording = recording;
        enter(role, PermissionMicrophone);
        QLabel* sign = bar().MediaDownSign();
        QVERIFY(!sign->isVisible());

        bar().SetMediaConnected(false);
        m_window->Middle().ShowMsgNotifyWidget(NoticeMediaLost);
        MsgNotifyWindow* banner = m_window->Middle().NoticeWindow();
        QVERIFY(banner && banner->isVisible());
        QTRY_VERIFY(!banner->isVisible());
        // By now the banner has gone and the layout is redone, so the checks below show that the
        // sign outlasts both.
        m_window->OnLayoutRefresh(); // a new layout while it is down
        QVERIFY(sign->isVisible());
        QVERIFY(!bar().Meter()->isVisible());
        QVERIFY(bar().rect().contains(sign->geometry()));
        QVERIFY(sign->text().startsWith(QStringLiteral("音视频连接断了")));
        const QStringList overlaps = nvclass::test::OverlappingChildren(bar());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));

        bar().SetMediaConnected(true);
        QVERIFY(!sign->isVisible());
        // In the narrow window the meter may stay hidden for lack of room, so its return is
        // checked at 1366 pixels and the 1000 pixel row is let through.
        QVERIFY(bar().Meter()->isVisible() || window.width() < 1366);
        settings()->m_bRecording = false;
    }

    void aRecordingGoesToItsOwnFile()
    {
        enter(5, PermissionMicrophone);
        QTest::mouseClick(button("buttonRecord"), Qt::LeftButton);
        AudioRecordSetDialog& start = bar().RecordStart();
        QVERIFY(start.isVisible());
        // Centred in the window with whole-number division: 433 from the left and 222 from the
        // top, where the exact half would be 222.5.
        QCOMPARE(start.geometry(), QRect((1366 - 500) / 2, (768 - 323) / 2, 500, 323));
        QCOMPARE(start.FolderLabel()->text(), m_records.path());
        // Without consent nothing starts.
        QTest::mouseClick(start.StartButton(), Qt::LeftButton);
        QVERIFY(!settings()->m_bRecording);
        QVERIFY(start.isVisible());
        start.ConsentBox()->setChecked(true);
        QTest::mouseClick(start.StartButton(), Qt::LeftButton);
        QVERIFY(settings()->m_bRecording);
        QVERIFY(!start.isVisible());
        QCOMPARE(QString(settings()->m_strLastRecordChannel), QStringLiteral("room-1"));
        // The start is the last call the engine got. Its first argument is the file's path, and
        // the second is passed as 2.
        const QVariantList first = m_engine.Calls().last().arguments;
        QVERIFY(first[0].toString().startsWith(m_records.path() + '/'));
        QVERIFY(first[0].toString().endsWith(".wav"));
        QCOMPARE(first[1].toInt(), 2);
        QCOMPARE(button("buttonRecord")->x(), bar().width() - 104);
        QCOMPARE(button("buttonRecord")->toolTip(), QStringLiteral("结束录音"));
        // Stopping asks first; the note then shows above the meter.
        QTest::mouseClick(button("buttonRecord"), Qt::LeftButton);
        AudioRecordCloseDialog& stop = bar().RecordStop();
        QVERIFY(stop.isVisible());
        const QPoint record = button("buttonRecord")->mapTo(m_window.get(), QPoint(0, 0));
        // Like the talk mode panel, the question sits directly above its button: 137 high and
        // starting 137 above the button's top.
        QCOMPARE(stop.geometry(), QRect(record.x(), record.y() - 137, 277, 137));
        QTest::mouseClick(stop.FirstButton(), Qt::LeftButton);
        QVERIFY(!settings()->m_bRecording);
        QCOMPARE(m_engine.Operations().last(), QStringLiteral("StopAudioRecording"));
        QVERIFY(bar().RecordNote().isVisible());
        // A second recording in the same second gets a file of its own, and
        // its stop shows the note again, even though it is still up.
        QFile(first[0].toString()).open(QIODevice::WriteOnly);
        // An empty file has just been created under the first name, so that the name is really
        // taken. The dialog's method is called directly, which starts at once and keeps both
        // recordings close enough in time to compete for one name.
        start.BeginRecord();
        const QString second = m_engine.Calls().last().arguments[0].toString();
        QVERIFY(second != first[0].toString());
        QTest::mouseClick(button("buttonRecord"), Qt::LeftButton);
        QTest::mouseClick(stop.FirstButton(), Qt::LeftButton);
        QVERIFY(bar().RecordNote().isVisible());
        // The note's link opens the folder as a local file URL.
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
        QTest::mouseClick(bar().RecordNote().FirstButton(), Qt::LeftButton);
        // The sink is a local object, so the handler is removed before it goes out of scope and
        // later file links do not reach it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(sink.urls, QList<QUrl> { QUrl::fromLocalFile(m_records.path()) });
        QVERIFY(!bar().RecordNote().isVisible());
    }

    // The engine refusing the start leaves the bar idle and says so.
    void aFailedStartIsShownAsAFailure()
    {
        enter(5, PermissionMicrophone);
        m_engine.SetAnswer(QStringLiteral("StartAudioRecording"), -1);
        // Consent is ticked before the dialog opens, so the refusal that follows can come from
        // nothing but the engine's answer of -1.
        bar().RecordStart().ConsentBox()->setChecked(true);
        QTest::mouseClick(button("buttonRecord"), Qt::LeftButton);
        QTest::mouseClick(bar().RecordStart().StartButton(), Qt::LeftButton);
        QVERIFY(!settings()->m_bRecording);
        QCOMPARE(button("buttonRecord")->toolTip(), QStringLiteral("录音"));
        QVERIFY(!button("buttonRecordStatus")->isVisibleTo(&bar()));
        MsgNotifyWindow* notice = m_window->Middle().NoticeWindow();
        QVERIFY(notice);
        QCOMPARE(notice->BannerText()->text(), QStringLiteral("录音未能开始,请检查录音文件夹"));
    }

    // Leaving the lesson stops the engine's recording; entering the same
    // room again starts a new one.
    void leavingStopsTheRecordingAndTheRoomResumesIt()
    {
        enter(5, PermissionMicrophone);
        bar().RecordStart().ConsentBox()->setChecked(true);
        bar().BeginRecord();
        QVERIFY(settings()->m_bRecording);
        m_engine.ClearCalls();
        m_window->Bottom().OnCleanUp();
        // The whole list is compared, not just its last entry: leaving may cause this one engine
        // call and no other.
        QCOMPARE(m_engine.Operations(), QStringList { "StopAudioRecording" });
        QVERIFY(!settings()->m_bRecording);
        // The room's name outlives the stop. It is what a return to the same room can be
        // recognised by.
        QCOMPARE(QString(settings()->m_strLastRecordChannel), QStringLiteral("room-1"));
        m_engine.ClearCalls();
        // Called by name through the meta-object system, which answers false if the method is no
        // longer invokable under this name, so the test guards the name as well.
        QVERIFY(QMetaObject::invokeMethod(&bar(), "BeginRecord"));
        QVERIFY(settings()->m_bRecording);
        QCOMPARE(m_engine.Operations().first(), QStringLiteral("StartAudioRecording"));
        settings()->m_bRecording = false;
    }

    // The device check tells the tool bar's device dialog which speaker and
    // microphone were chosen; the dialog selects them in the engine.
    void aDeviceChosenInTheCheckIsSelectedInTheEngine()
    {
        m_engine.SetDevices(RtcEngineDevice::Speaker, EngineDevices(1, QStringLiteral("扬声器 ")));
        m_engine.SetDevices(
            RtcEngineDevice::Microphone, EngineDevices(0, QStringLiteral("麦克风 ")));
        enter(5, PermissionMicrophone);
        TwoOfEach devices;
        DeviceTest check(m_window.get(), &devices);
        check.RefreshAllDevices();
        check.OnBtnAudioOutClicked();
        check.ShowDialog();
        // Opening the check may select devices by itself. Those calls are dropped, and what
        // follows comes from the two choices below.
        m_engine.ClearCalls();
        // A combo box sends activated() for a choice by the user and not for an index set by code,
        // so the signal is emitted by hand. Index 1 is the second device, which the engine lists
        // as "id-b".
        emit check.Form().combox4AOut->activated(1);
        check.OnBtnAudioInClicked();
        emit check.Form().combox4AIn->activated(1);
        QVariantList selected;
        for (const RecordingRtcEngine::Call& call : m_engine.Calls()) {
            if (call.operation == QLatin1String("SelectDevice"))
                selected << QVariant(call.arguments);
        }
        QCOMPARE(selected,
            (QVariantList { QVariantList { int(RtcEngineDevice::Speaker), "id-b" },
                QVariantList { int(RtcEngineDevice::Microphone), "id-b" } }));
        check.HideDialog();
    }

    // The first join's invitation to the device check goes through the bar
    // and opens the title bar's check, which puts the support popup away.
    void theInvitationToTheDeviceCheckOpensIt()
    {
        enter(5, PermissionMicrophone);
        TitleBar& title = m_window->Top().Bar();
        title.ShowTechSupWidget();
        QVERIFY(title.SupportPopup()->isVisible());
        // The call goes to the bar by pane and member name, the way code without a pointer to the
        // bar reaches it. The result tells whether the member was found and called.
        QVERIFY(CallPaneMember(Nexus::Pane::MenuBar, "ShowAVTestDialog"));
        DeviceTest* check = title.DeviceCheck();
        QVERIFY(check);
        QTRY_VERIFY(check->isVisible());
        QVERIFY(title.SupportPopup()->isHidden());
        check->HideDialog();
    }

    // A press in the window closes the floating popups: the participant
    // popup, the colour picker, the emoji popup and the notice; the talk
    // mode panel stays.
    void aPressClosesTheFloatingPopups()
    {
        // The lesson is marked as ready and entered before the popups are opened, since the test
        // needs a window that behaves as it does in class.
        Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseInClassroom;
        enter(4, PermissionMicrophone | PermissionChat | PermissionWhiteboard);
        MiddleArea& middle = m_window->Middle();
        ChatWidget& chat = m_window->Right().Chat();
        chat.UpdateUIByPermission(PermissionChat);
        middle.OnShowColorBox();
        QTest::mouseClick(chat.emoteButton, Qt::LeftButton);
        emit middle.ShowMsgNotifyWidget(NoticeNoChatRight);
        bar().Voice().ShowPanel();
        const QList<QWidget*> popups { &middle.ColorBox(), chat.m_pEmojiWidget,
            middle.NoticeWindow(), &bar().Voice() };
        // Each popup has to be up first, or the checks after the press would pass for one that had
        // never opened.
        for (QWidget* popup : popups)
            QVERIFY(popup && popup->isVisible());
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 300));
        QVERIFY(middle.ColorBox().isHidden());
        QVERIFY(chat.m_pEmojiWidget->isHidden());
        QVERIFY(middle.NoticeWindow()->isHidden());
        QVERIFY(bar().Voice().isVisible());
        // The emoji button opens its popup again at once.
        QTest::mouseClick(chat.emoteButton, Qt::LeftButton);
        // One click has to be enough. If the button still took its popup for open after the press
        // had closed it, this click would merely put that state right and show nothing.
        QVERIFY(chat.m_pEmojiWidget->isVisible());
    }

    // Whatever the window, role, recording and tiles, no two controls of
    // the bar lie over each other.
    void noTwoControlsOverlap_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("tiles");
        // Two sizes, two roles, two recording states and three tile counts give 24 rows, with
        // names such as "1000x640 role 4 recording, 3 tiles".
        for (const QSize window : { QSize(1000, 640), QSize(1366, 768) }) {
            for (const int role : { 4, 5 }) {
                for (const bool recording : { false, true }) {
                    for (const int tiles : { 0, 1, 3 }) {
                        QTest::addRow("%dx%d role %d%s, %d tiles", window.width(), window.height(),
                            role, recording ? " recording" : "", tiles)
                            << window << role << recording << tiles;
                    }
                }
            }
        }
    }

    void noTwoControlsOverlap()
    {
        QFETCH(QSize, window);
        QFETCH(int, role);
        QFETCH(bool, recording);
        QFETCH(int, tiles);
        m_window->resize(window);
        // Tiles and recording state are set before enter(), because the layout that is checked is
        // made there.
        m_player->tiles = tiles;
        settings()->m_bRecording = recording;
        enter(role, PermissionMicrophone);
        // Put back as soon as the layout is done, ahead of the check, so that a failing row cannot
        // pass the flag on to the next.
        settings()->m_bRecording = false;
        const QStringList overlaps = nvclass::test::OverlappingChildren(bar());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
    }

    // The talk mode panel holds both choices whole.
    void theTalkModePanelShowsBothChoicesWhole()
    {
        enter(5, PermissionMicrophone);
        bar().Voice().ShowPanel();
        QVERIFY(bar().Voice().isVisible());
        // Lets the events that showing the panel has queued run once, so that the sizes measured
        // below are the final ones.
        QTest::qWait(0);
        const QStringList outside = nvclass::test::ChildrenOutside(bar().Voice());
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        const QStringList clipped = nvclass::test::ClippedTexts(bar().Voice());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // The window picker's options and button show their texts whole.
    void theSharePickerShowsItsOptionsWhole()
    {
        // The list stays empty: the picker has to open without a single window to share, and just
        // its options and button are of interest.
        FixedWindowList windows;
        WindowList::SetInstance(&windows);
        const auto restore = qScopeGuard([] { WindowList::SetInstance(nullptr); });
        enter(4, PermissionMicrophone);
        QTest::mouseClick(button("buttonScreenShare"), Qt::LeftButton);
        ScreenShare* picker = ScreenShare::Current();
        QVERIFY(picker && picker->isVisible());
        const QStringList clipped = nvclass::test::ClippedTexts(*picker);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        QVERIFY(nvclass::test::OverlappingChildren(*picker).isEmpty());
        picker->close();
    }
};

// Both classes with Q_OBJECT are declared in this source file and not in a header, so the moc
// output has to be included after them.
NVCLASS_TEST_MAIN(TestToolBar)
#include "tst_toolbar.moc"
