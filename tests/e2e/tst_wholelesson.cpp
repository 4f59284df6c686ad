#include "BoardScreen.h"
#include "ChatRows.h"
#include "ClassroomSteps.h"
#include "ClientHarness.h"
#include "ClientWindow.h"
#include "LogCapture.h"
#include "MediaLesson.h"
#include "RecordingSteps.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "media/DeviceTest.h"
#include "media/DeviceTestForm.h"
#include "platform/AvDeviceList.h"
#include "window/toolbar/MenuBar.h"
#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"
#include "window/participants/UsrPermissionItem.h"
#include "window/participants/UsrPermissionTable.h"
#include "window/participants/UsrPermissionWidget.h"
#include "window/toolbar/VoicePanel.h"
#include "window/titlebar/UserGuideWidget.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/RtcEngineProxy.h"
#include "platform/ScreenCaptureOverlay.h"
#include "platform/ScreenShot.h"
#include "platform/UserDefaults.h"
#include "platform/janus/JanusRtcEngine.h"
#include "ui/chatArea/ChatTextEdit.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiItem.h"
#include "ui/chatArea/EmojiTable.h"
#include "ui/chatArea/EmojiWidget.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "window/MainWindow.h"
#include "window/RightArea.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;
using nvclass::test::BoardEntries;
using nvclass::test::BoardScreen;
using nvclass::test::LogCapture;

namespace {

constexpr int kWaitMs = 20000;
// A recorded sample above this is sound, not the silence of a quiet room.
constexpr int kSoundPeak = 1000;
// How often the students' engines tell whom they hear.
constexpr int kVolumeReportMs = 200;
const QString kLesson = QStringLiteral("10001");
// What the offscreen platform says of the file dialog and the capture tool.
const QRegularExpression kPlatformLimits(QStringLiteral("^This plugin does not support "));

// The screenshot tool hands its capture to the main window, as the client's
// start-up arranges.
MainWindow* g_window = nullptr;

void OnScreenShot(const char* path)
{
    g_window->OnScreenShotSend(QString::fromUtf8(path));
}

void Press(QWidget* widget)
{
    QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

ScreenCaptureOverlay* CaptureOverlay()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* overlay = qobject_cast<ScreenCaptureOverlay*>(widget);
            overlay && overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

// The camera as the tool bar switches it: the engine and the classroom.
void SwitchCamera(ClientHarness& client, MediaClient& media, bool on)
{
    media.engine.EnableLocalVideo(on);
    emit client.data().LocalCameraStatusNofity(on ? 1 : 2);
}

// The microphone state of `uid` as `client` holds it.
int ActionOf(ClientHarness& client, int uid)
{
    const UserInfoPtr user = client.data().GetUserInfo(uid);
    return user ? user->m_dwActionStatus & (ActionMicOn | ActionMicOff) : 0;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QVector<QPoint> Wave(QPoint from, int points)
{
    QVector<QPoint> wave;
    for (int i = 0; i < points; ++i)
        wave << from + QPoint(i * 6, int(40 * std::sin(i / 5.0)));
    return wave;
}

// What a participant holds of the lesson: who is in it with which rights,
// the pages and the page on show, and the shapes on every page's board.
QStringList LessonState(DataManager& data, WhiteboardModel& board)
{
    QStringList state;
    for (const UserInfoPtr& user : data.Users()) {
        state << QStringLiteral("user %1 %2 %3 rights %4")
                     .arg(user->m_dwUid)
                     .arg(user->m_strUserName)
                     .arg(user->m_dwRole)
                     .arg(user->m_dwPermission);
    }
    for (const CourseWareInfoPtr& page : data.CourseWare()) {
        state << QStringLiteral("page %1 board %2: %3")
                     .arg(page->m_strPresentationId, page->m_strWhiteboardId,
                         BoardEntries(board, page->m_strWhiteboardId).join(QLatin1String(" | ")));
    }
    state << QStringLiteral("on show: ") + data.m_strCurPresentationId.get();
    return state;
}

} // namespace

// One lesson held the way users hold one, on the local classroom service:
// the teacher in a whole window, two students as data layers with boards of
// their own on screen. Pages, every shape kind, the whiteboard right, chat,
// a student coming back, a restart of the service and the end of the lesson;
// after each step the three agree, on their state and on the board's pixels,
// and nothing was logged at warning level that the step did not ask for.
// Where GStreamer's WebRTC element is installed, the lesson's sound and
// pictures go through a media server of the test's own: the window's engine
// and each student's engine meet in the lesson's room with the keys the
// service hands out, and the media steps check what each side sees and
// hears; elsewhere those checks are left out and the rest runs alike.
// The steps run in order on one lesson.
class TestWholeLesson : public QObject
{
    Q_OBJECT

    // The tool bar reads and sets the system volumes: the lesson has a sound
    // server of its own, which outlives the window.
    nvclass::test::SoundServer m_sound;
    ServiceSettings m_settings;
    // With live media the lesson's service is the media lesson's; else the
    // test's own.
    std::unique_ptr<MediaLesson> m_lesson;
    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ClientHarness> m_first;
    std::unique_ptr<ClientHarness> m_second;
    // The students' engines in the media room; null without live media.
    std::unique_ptr<MediaClient> m_firstMedia;
    std::unique_ptr<MediaClient> m_secondMedia;
    std::unique_ptr<BoardScreen> m_firstScreen;
    std::unique_ptr<BoardScreen> m_secondScreen;
    std::unique_ptr<LogCapture> m_log;
    MemorySecretStore m_secrets;
    QTemporaryDir m_files;
    int m_warningsSeen = 0;
    // What a step logs at warning level on purpose.
    QList<QRegularExpression> m_expectedWarnings;
    int m_seedPages = 0;
    // The id of the second student's mark.
    QString m_mark;
    std::unique_ptr<QObject> m_steps = std::make_unique<QObject>();

    DataManager& data() { return *Nexus::GetDataManager(); }
    WhiteboardModel& board() { return *Nexus::GetWhiteboardModel(); }
    WhiteBoardWidget& surface() { return m_window->Middle().WhiteBoard(); }
    PresentationList& pages() { return m_window->Middle().Presentations(); }
    ChatWidget& chat() { return m_window->Right().Chat(); }
    MenuBar& bar() { return m_window->Bottom().Bar(); }
    QStringList chatRows() { return chatrows::Shown(*chat().m_chatLog); }
    QStringList teacherState() { return LessonState(data(), board()); }
    static QStringList stateOf(ClientHarness& client)
    {
        return LessonState(client.data(), client.board);
    }
    int teacherUid() { return data().m_dwUserId; }
    Player& player() { return m_window->Right().PlayerPane(); }
    ClassroomService& service() { return m_lesson ? m_lesson->Service() : *m_service; }

    bool startService()
    {
        m_service = std::make_unique<ClassroomService>(m_settings);
        return m_service->start();
    }

    bool restartService()
    {
        if (m_lesson)
            return m_lesson->RestartService();
        m_service.reset();
        return startService();
    }

    std::unique_ptr<ClientHarness> join(const char* login)
    {
        auto client = std::make_unique<ClientHarness>(service(), QLatin1String(login));
        client->skipNetworkTest();
        client->enter(kLesson);
        if (!client->waitUntilReady())
            qWarning() << login << "did not get into the lesson";
        // What the classroom asks for once it is on show.
        emit client->data().Request4GetChatHistoryMsg();
        emit client->data().Request4GetWhiteBdHistory();
        emit client->data().UserMarkListRequest();
        return client;
    }

    std::unique_ptr<BoardScreen> screenOf(ClientHarness& client)
    {
        return std::make_unique<BoardScreen>(client.board, client.data());
    }

    // The student's engine in the lesson's media room with the student's
    // own key, its camera off as the classroom has it; null without live
    // media.
    std::unique_ptr<MediaClient> joinMedia(ClientHarness& client)
    {
        if (!m_lesson)
            return nullptr;
        auto media = std::make_unique<MediaClient>(client.userId(), false);
        const DataManager& lesson = client.data();
        if (!media->Join(
                lesson.m_strAppId.get(), lesson.m_strChannelKey.get(), lesson.m_strRoomId.get()))
            qWarning() << "the media engine of" << client.userId() << "refused the join";
        media->engine.EnableLocalVideo(false);
        media->engine.EnableAudioVolumeIndication(kVolumeReportMs, 3, true);
        return media;
    }

    QList<MediaClient*> studentsMedia() { return { m_firstMedia.get(), m_secondMedia.get() }; }

    // The student's engine is in the room and receives the teacher's feed.
    void verifyInTheMediaRoom(MediaClient& media)
    {
        QTRY_COMPARE_WITH_TIMEOUT(media.joined, 1, kMediaMs);
        QTRY_VERIFY_WITH_TIMEOUT(media.remote.contains(teacherUid()), kMediaMs);
        QCOMPARE(media.errors, QList<int>());
    }

    // The teacher's window paints the video of `uid` frame after frame.
    void verifyTeacherSeesMovingVideo(int uid)
    {
        QTRY_VERIFY_WITH_TIMEOUT(nvclass::test::PaintedFrames(*m_window, uid) >= 2, kMediaMs);
        const quint64 painted = nvclass::test::PaintedFrames(*m_window, uid);
        QTRY_VERIFY_WITH_TIMEOUT(
            nvclass::test::PaintedFrames(*m_window, uid) > painted + 10, kMediaMs);
    }

    // The student's engine receives the teacher's video, and it moves.
    void verifyReceivesTheTeachersVideo(MediaClient& media)
    {
        const qint64 teacher = teacherUid();
        QTRY_VERIFY_WITH_TIMEOUT(media.firstFrames.contains(teacher), kMediaMs);
        const QImage first = media.LastFrame(teacher);
        const quint64 frames = media.Frames(teacher);
        QTRY_VERIFY_WITH_TIMEOUT(media.Frames(teacher) > frames + 10, kMediaMs);
        QVERIFY(media.LastFrame(teacher) != first);
    }

    // Each side sees the others' cameras that are on: the teacher both
    // students', both students the teacher's.
    void verifyVideoFlows()
    {
        if (!m_lesson)
            return;
        for (ClientHarness* student : { m_first.get(), m_second.get() }) {
            verifyTeacherSeesMovingVideo(student->userId());
            if (QTest::currentTestFailed())
                return;
        }
        for (MediaClient* media : studentsMedia()) {
            verifyReceivesTheTeachersVideo(*media);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Each side holds every participant's camera as on, and the teacher's
    // window shows a tile for each.
    void verifyCamerasOn()
    {
        const QList<int> uids { teacherUid(), m_first->userId(), m_second->userId() };
        for (DataManager* holder : { &data(), &m_first->data(), &m_second->data() }) {
            for (const int uid : uids) {
                QTRY_VERIFY_WITH_TIMEOUT(holder->GetUserInfo(uid)
                        && (holder->GetUserInfo(uid)->m_dwActionStatus & ActionCameraOn),
                    kWaitMs);
            }
        }
        for (const int uid : uids)
            QTRY_VERIFY_WITH_TIMEOUT(player().Tile(uid), kWaitMs);
    }

    // Both students' engines name the teacher among those they hear, or
    // (`heard` false) report on and on without naming the teacher.
    void verifyStudentsHearTheTeacher(bool heard)
    {
        if (!m_lesson)
            return;
        const qint64 teacher = teacherUid();
        for (MediaClient* media : studentsMedia()) {
            if (heard) {
                const int named = media->heardReports.value(teacher);
                QTRY_VERIFY_WITH_TIMEOUT(media->heardReports.value(teacher) > named + 3, kMediaMs);
                QVERIFY2(media->heardVolume.value(teacher) > 0,
                    qPrintable(QString::number(media->heardVolume.value(teacher))));
                continue;
            }
            // What was said before may still be on its way, for as long as
            // a busy machine holds it: the reports stop naming the teacher
            // for a second first, and then name it no more.
            int named = media->heardReports.value(teacher);
            int quietSince = media->remoteReports;
            const auto quiet = [&] {
                if (media->heardReports.value(teacher) != named) {
                    named = media->heardReports.value(teacher);
                    quietSince = media->remoteReports;
                }
                return media->remoteReports > quietSince + 10;
            };
            QTRY_VERIFY_WITH_TIMEOUT(quiet(), kMediaMs);
            const int reports = media->remoteReports;
            QTRY_VERIFY_WITH_TIMEOUT(media->remoteReports > reports + 10, kMediaMs);
            QCOMPARE(media->heardReports.value(teacher), named);
        }
    }

    // All three hold the same lesson and paint the same board on show.
    void verifyAllAgree()
    {
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*m_first), teacherState(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*m_second), teacherState(), kWaitMs);
        const QString shown = board().CurrentWhiteboardId();
        for (BoardScreen* screen : { m_firstScreen.get(), m_secondScreen.get() })
            screen->show(shown);
        // A view made now: the teacher's own strokes reach the boards
        // without a change notice, as the surface that drew them shows them.
        BoardScreen teacherView(board(), data());
        // A heavy stroke is painted on a worker: any board, the teacher's
        // new view as much as a student's, may still be finishing one, so
        // each try compares what both show then, never an early picture.
        for (BoardScreen* screen : { m_firstScreen.get(), m_secondScreen.get() })
            QTRY_VERIFY_WITH_TIMEOUT(screen->pixels() == teacherView.pixels(), kWaitMs);
    }

    // The texts, likes and pictures both students were shown, in order.
    void verifyStudentsShowTheSameChat()
    {
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<QStringList&>(m_second->chat),
            static_cast<QStringList&>(m_first->chat), kWaitMs);
    }

    void drawOnTheTeachersBoard(const QVector<QPoint>& points)
    {
        BoardScreen::Send(surface(), QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
        for (const QPoint& point : points)
            BoardScreen::Send(surface(), QEvent::MouseMove, point, Qt::LeftButton);
        BoardScreen::Send(surface(), QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
    }

    void clickOnTheTeachersBoard(QPoint at)
    {
        BoardScreen::Send(surface(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        BoardScreen::Send(surface(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    QString writePicture(const QString& name, const QColor& color)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_files.filePath(name);
        return image.save(path) ? path : QString();
    }

    // Opens the rights popup on the participant's row and clicks `entry`.
    void choose(int uid, const QString& entry)
    {
        UserItem* row = m_window->Left().Participants().Row(uid);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::RightButton);
        UsrPermissionWidget& popup = m_window->Left().PermissionPopup();
        QVERIFY(popup.isVisible());
        const int index = popup.Table()->Texts().indexOf(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        QTest::mouseClick(popup.Table()->EntryAt(index), Qt::LeftButton);
    }

    void holdAlt(bool held)
    {
        QKeyEvent key(held ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt,
            held ? Qt::AltModifier : Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &key);
    }

    void saveTour(QWidget& widget, const QString& name)
    {
        nvclass::test::SaveTour(*m_window, widget, name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sound.Start(), "the sound server did not start");
        // A microphone that hears a tone: what the teacher says while
        // holding ALT is heard as speech.
        QVERIFY(!nvclass::test::SoundServer::Pactl(
            { QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                QStringLiteral("source_name=tone") })
                     .isEmpty());
        nvclass::test::SoundServer::Pactl(
            { QStringLiteral("set-default-source"), QStringLiteral("tone") });
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/wholelesson.ini"));
        SecretStore::SetInstance(&m_secrets);
        m_log = std::make_unique<LogCapture>();
        // Short pauses between the renewals while the service is away.
        Timings::Instance().reopenBackoffMs = 200;
        Timings::Instance().reopenBackoffMaxMs = 1000;
        Timings::Instance().courseWareDebounceMs = 50;
        m_settings.conversionStepMs = 300;
        m_settings.httpPort = freePort();
        m_settings.wsPort = freePort();
        if (JanusRtcEngine::Available()) {
            // Before the window's engine is made: it offers loopback only.
            qputenv("NVCLASS_MEDIA_ICE_ADDRESS", "127.0.0.1");
            m_lesson = std::make_unique<MediaLesson>();
            QVERIFY(m_lesson->Start(m_settings));
        } else {
            qInfo() << "GStreamer's WebRTC element is not installed: no live media";
            QVERIFY(startService());
        }
    }

    // Whatever a step logged at warning level fails it, but for what a
    // starved machine brings about and the lesson's own checks of sound and
    // pictures cover: the microphone's samples dropped by the sound
    // server's source when the media thread is held back.
    void cleanup()
    {
        QStringList warnings = LogCapture::warnings().mid(m_warningsSeen);
        m_warningsSeen += warnings.size();
        m_expectedWarnings << QRegularExpression(QStringLiteral("Can't record audio fast enough"));
        for (const QRegularExpression& expected : qAsConst(m_expectedWarnings))
            warnings.erase(
                std::remove_if(warnings.begin(), warnings.end(),
                    [&expected](const QString& line) { return expected.match(line).hasMatch(); }),
                warnings.end());
        m_expectedWarnings.clear();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        m_firstScreen.reset();
        m_secondScreen.reset();
        m_firstMedia.reset();
        m_secondMedia.reset();
        m_first.reset();
        m_second.reset();
        m_window.reset();
        m_service.reset();
        m_lesson.reset();
        m_log.reset();
        Timings::Instance().Reset();
    }

    void theTeacherAndTwoStudentsEnter()
    {
        m_window = nvclass::test::StartClientWindow(service().urls().httpBase());
        QVERIFY(m_window);
        m_window->show();
        g_window = m_window.get();
        SetScreenShotSend(OnScreenShot);
        QVERIFY(
            nvclass::test::LogIn(*m_window, QStringLiteral("teacher"), QStringLiteral("teach123"),
                [this] { saveTour(m_window->LoginWidget(), QStringLiteral("login.png")); }));
        // The lesson rows show once the lobby's load has finished.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->Lobby().findChild<QWidget*>(QStringLiteral("groupBox4Loading"))->isHidden(),
            kWaitMs);
        saveTour(*m_window, QStringLiteral("lobby.png"));
        QVERIFY(nvclass::test::EnterLesson(kLesson));
        m_window->resize(1366, 768);
        QTRY_VERIFY_WITH_TIMEOUT(!pages().Items().isEmpty(), kWaitMs);
        m_seedPages = data().CourseWare().size();
        m_first = join("student1");
        m_second = join("student2");
        m_firstScreen = screenOf(*m_first);
        m_secondScreen = screenOf(*m_second);
        m_firstMedia = joinMedia(*m_first);
        m_secondMedia = joinMedia(*m_second);
        QTRY_COMPARE_WITH_TIMEOUT(data().Users().size(), 3, kWaitMs);
        verifyAllAgree();
        verifyStudentsShowTheSameChat();
        if (m_lesson) {
            for (MediaClient* media : studentsMedia())
                verifyInTheMediaRoom(*media);
        }
    }

    // A first lesson on this computer invites to the device check, once the
    // lesson's guide is put away; the teacher tries the speaker, the
    // microphone and the camera, hears and sees them, and the result page
    // says so before the check closes.
    void theDeviceCheckIsPassed()
    {
        DeviceTest* check = nullptr;
        const auto checkShown = [&] {
            return (check = m_window->findChild<DeviceTest*>()) && check->isVisible();
        };
        UserGuideWidget& guide = m_window->Guide();
        QTRY_VERIFY_WITH_TIMEOUT(guide.isVisible() || checkShown(), kWaitMs);
        if (guide.isVisible()) {
            QVERIFY(!checkShown());
            QTest::mouseClick(guide.ExitButton(), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(checkShown(), kWaitMs);
        QCOMPARE(check, m_window->Top().Bar().DeviceCheck());
        // The devices are listed on a thread of their own.
        QTRY_VERIFY_WITH_TIMEOUT(AvDeviceList::System().Current().listed, kWaitMs);
        saveTour(*m_window, QStringLiteral("devicecheck.png"));
        DeviceTestForm& form = check->Form();
        QCOMPARE(check->Step(), 1);
        // Each answer counts on a device list made after it, which on a
        // busy machine takes seconds.
        Press(form.label4AOutPlay);
        Press(form.btn14AudioOut);
        QTRY_COMPARE_WITH_TIMEOUT(check->Step(), 2, kWaitMs);
        Press(form.btn4AInCheck);
        Press(form.btn14AudioIn);
        QTRY_COMPARE_WITH_TIMEOUT(check->Step(), 3, kWaitMs);
        Press(form.btn14Camera); // seen, or skipped without a camera
        QTRY_COMPARE_WITH_TIMEOUT(check->Step(), 4, kWaitMs);
        const uint heard = DeviceTest::AudioOutWorking | DeviceTest::AudioInWorking;
        QCOMPARE(check->ResultFlags() & heard, heard);
        QCOMPARE(form.btnAOutResult->text(), QStringLiteral("正常"));
        QCOMPARE(form.btnAInResult->text(), QStringLiteral("正常"));
        QVERIFY(!form.box4Result->isHidden());
        Press(form.btn24Result);
        QVERIFY(!check->isVisible());
        verifyAllAgree();
    }

    // The students switch their cameras on, the teacher the own from the
    // tool bar: each side sees the others' moving video.
    void theCamerasGoOn()
    {
        if (!m_lesson)
            QSKIP("no live media without GStreamer's WebRTC element");
        SwitchCamera(*m_first, *m_firstMedia, true);
        SwitchCamera(*m_second, *m_secondMedia, true);
        QTest::mouseClick(bar().Button(QStringLiteral("buttonVideo")), Qt::LeftButton);
        verifyVideoFlows();
        // The own picture beside the students'.
        QTRY_VERIFY_WITH_TIMEOUT(
            nvclass::test::PaintedFrames(*m_window, teacherUid()) >= 2, kMediaMs);
        QCOMPARE(player().TileUids().size(), 3);
        verifyAllAgree();
    }

    // Two pictures go up through the page list; every client gets the
    // converted pages, and the one the teacher opens is on show everywhere.
    void theTeacherUploadsCourseware()
    {
        m_expectedWarnings = { kPlatformLimits };
        const int before = data().CourseWare().size();
        QVERIFY(!writePicture(QStringLiteral("map.png"), Qt::darkYellow).isEmpty());
        QVERIFY(!writePicture(QStringLiteral("chart.jpg"), Qt::darkCyan).isEmpty());
        nvclass::test::ChooseFilesWhenAsked(m_steps.get(), m_files.path(),
            { QStringLiteral("map.png"), QStringLiteral("chart.jpg") });
        QTest::mouseClick(
            m_window->Middle().findChild<QPushButton*>(QStringLiteral("uploadButton")),
            Qt::LeftButton);
        for (ClientHarness* student : { m_first.get(), m_second.get() })
            QTRY_COMPARE_WITH_TIMEOUT(student->data().CourseWare().size(), before + 2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(pages().Items().size() == before + 2
                && std::none_of(pages().Items().begin(), pages().Items().end(),
                    [](PresentationItem* item) { return item->IsUploadPlaceholder(); }),
            kWaitMs);
        PresentationItem* uploaded = pages().Items().at(before);
        QTest::mouseClick(uploaded->Thumbnail(), Qt::LeftButton);
        for (ClientHarness* student : { m_first.get(), m_second.get() })
            QTRY_COMPARE_WITH_TIMEOUT(student->data().m_strCurPresentationId.get(),
                uploaded->m_strPresentationId, kWaitMs);
        verifyAllAgree();
    }

    void theTeacherTurnsAndAddsPagesAndDraws()
    {
        const QList<CourseWareInfoPtr> lessonPages = data().CourseWare();
        QVERIFY(lessonPages.size() >= 2);
        QTest::mouseClick(pages().Items().at(1)->Thumbnail(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_first->data().m_strCurPresentationId.get(),
            lessonPages[1]->m_strPresentationId, kWaitMs);
        verifyAllAgree();

        QTest::mouseClick(
            m_window->Middle().findChild<QPushButton*>(QStringLiteral("addBoardButton")),
            Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_second->data().CourseWare().size(), lessonPages.size() + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pages().Items().size(), lessonPages.size() + 1, kWaitMs);
        PresentationItem* added = pages().Items().last();
        QVERIFY(added->IsBlankPage());
        QTest::mouseClick(added->Thumbnail(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_second->data().m_strCurPresentationId.get(), added->m_strPresentationId, kWaitMs);

        surface().SetShape4Rect();
        drawOnTheTeachersBoard({ { 100, 100 }, { 250, 180 } });
        surface().SetShape4Line();
        drawOnTheTeachersBoard({ { 300, 300 }, { 450, 380 } });
        surface().SetShape4Pen();
        drawOnTheTeachersBoard(Wave({ 120, 250 }, 40));
        surface().SetShape4Text();
        clickOnTheTeachersBoard({ 350, 120 });
        QTest::keyClicks(&surface().GetTextEdit(), QStringLiteral("lesson"));
        clickOnTheTeachersBoard({ 20, 400 }); // commits
        surface().SetShape4Pen();
        const QStringList drawn = BoardEntries(board(), board().CurrentWhiteboardId());
        QCOMPARE(drawn.size(), 4);
        for (int kind : { int(ShapeRectangle), int(ShapeLine), int(ShapePen), int(ShapeText) })
            QCOMPARE(drawn.filter(QRegularExpression(QStringLiteral("^%1 ").arg(kind))).size(), 1);
        verifyAllAgree();
        saveTour(*m_window, QStringLiteral("classroom-teacher.png"));
        saveTour(m_window->Middle(), QStringLiteral("whiteboard.png"));
    }

    void aStudentDrawsWhileHoldingTheRight()
    {
        const int student = m_first->userId();
        QVERIFY(!(m_first->data().Permission() & PermissionWhiteboard));
        choose(student, QStringLiteral("允许画板"));
        QTRY_VERIFY_WITH_TIMEOUT(m_first->data().Permission() & PermissionWhiteboard, kWaitMs);
        verifyAllAgree();

        const QString shown = board().CurrentWhiteboardId();
        const int before = BoardEntries(board(), shown).size();
        m_firstScreen->surface.SetShape4Rect();
        m_firstScreen->drag({ { 500, 400 }, { 600, 480 } });
        m_firstScreen->type({ 520, 60 }, QStringLiteral("answer"));
        m_firstScreen->surface.SetShape4Pen();
        QTRY_COMPARE_WITH_TIMEOUT(BoardEntries(board(), shown).size(), before + 2, kWaitMs);
        verifyAllAgree();

        choose(student, QStringLiteral("禁用画板"));
        QTRY_VERIFY_WITH_TIMEOUT(!(m_first->data().Permission() & PermissionWhiteboard), kWaitMs);
        m_firstScreen->drag(Wave({ 100, 500 }, 20)); // no longer drawn
        QCOMPARE(BoardEntries(m_first->board, shown).size(), before + 2);
        verifyAllAgree();
    }

    void chatTravelsEveryWay()
    {
        ChatTextEdit* input = chat().m_inputEdit;
        input->setFocus();
        input->insertPlainText(QStringLiteral("请看第二页"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_first->chat.contains(QStringLiteral("王老师: 请看第二页")), kWaitMs);

        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        auto* grinning = qobject_cast<EmojiItem*>(chat().m_pEmojiWidget->Table()->cellWidget(1, 4));
        QVERIFY(grinning);
        QTest::mouseClick(grinning, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_second->chat.contains(QStringLiteral("王老师: :e_grinning")), kWaitMs);

        const QString path = m_files.filePath(QStringLiteral("homework.png"));
        QImage homework(240, 160, QImage::Format_RGB32);
        homework.fill(Qt::darkGreen);
        QVERIFY(homework.save(path));
        const int pictures = chatRows().filter(QStringLiteral("image:")).size();
        emit m_first->profile().GetDownldManager()->ChatImageUpload(
            path, m_first->data().m_strRoomId.get(), m_first->userId());
        QTRY_COMPARE_WITH_TIMEOUT(
            m_second->chat.filter(QStringLiteral("picture ")).size(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            chatRows().filter(QStringLiteral("image:")).size(), pictures + 1, kWaitMs);

        emit m_second->data().UserMakeLike();
        QTRY_VERIFY_WITH_TIMEOUT(
            chatRows().contains(QStringLiteral("老师辛苦了，给个赞")), kWaitMs);
        const QStringList rows = chatRows();
        for (const QString& text :
            { QStringLiteral("请看第二页"), QStringLiteral("image:e_grinning.png") })
            QVERIFY2(rows.contains(text), qPrintable(rows.join(QLatin1Char('\n'))));
        // Each student was shown everything but the own picture, which its
        // pane shows at once. A picture is reported once its download ends,
        // which a loaded machine may finish after a later text: the texts
        // keep their order, the picture is there.
        QTRY_COMPARE_WITH_TIMEOUT(m_first->chat.size(), m_second->chat.size() - 1, kWaitMs);
        QStringList second = m_second->chat;
        second.removeAt(second.lastIndexOf(second.filter(QStringLiteral("picture ")).last()));
        QCOMPARE(second, static_cast<QStringList&>(m_first->chat));
        saveTour(*m_window, QStringLiteral("chat.png"));
    }

    // The chat form's screenshot tool (a picked picture where no screen can
    // be grabbed) sends the capture to everyone.
    void aScreenshotTravels()
    {
        m_expectedWarnings = { kPlatformLimits };
        const int shown = m_second->chat.filter(QStringLiteral("picture ")).size();
        const int rows = chatRows().filter(QStringLiteral("image:")).size();
        QTest::mouseClick(chat().screenshotButton, Qt::LeftButton);
        ScreenCaptureOverlay* overlay = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(overlay = CaptureOverlay(), kWaitMs);
        BoardScreen::Send(*overlay, QEvent::MouseButtonPress, { 200, 150 }, Qt::LeftButton);
        BoardScreen::Send(*overlay, QEvent::MouseMove, { 600, 450 }, Qt::LeftButton);
        BoardScreen::Send(*overlay, QEvent::MouseButtonRelease, { 600, 450 }, Qt::NoButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            chatRows().filter(QStringLiteral("image:")).size(), rows + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_second->chat.filter(QStringLiteral("picture ")).size(), shown + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_first->chat.last(), m_second->chat.last(), kWaitMs);
        verifyAllAgree();
    }

    // A mark is the student's own: it is in that student's mark list (and
    // comes back with it), never in the teacher's chat or marks.
    void aStudentSetsAMark()
    {
        const QStringList teacherChat = chatRows();
        QVERIFY(!chat().m_markList); // the teaching side keeps no marks
        emit m_second->data().UserMakeMark();
        QTRY_COMPARE_WITH_TIMEOUT(m_second->data().Marks().size(), 1, kWaitMs);
        const MarkInfoPtr mark = m_second->data().Marks().first();
        QVERIFY2(mark->m_strText.startsWith(QStringLiteral("标记 ")), qPrintable(mark->m_strText));
        m_mark = mark->m_strUuid;
        QCOMPARE(chatRows(), teacherChat);
        verifyAllAgree();
    }

    // The teacher holds ALT to talk: the microphone opens while it is held,
    // and the students see the teacher speak and fall silent, and hear the
    // teacher (the tone) through the media server only meanwhile.
    void theTeacherTalksWhileHoldingAlt()
    {
        const int teacher = data().m_dwUserId;
        QCOMPARE(bar().Voice().VoiceMode(), 2);
        verifyStudentsHearTheTeacher(false);
        holdAlt(true);
        QCOMPARE(bar().TalkModeButton()->width(), 88);
        for (ClientHarness* student : { m_first.get(), m_second.get() })
            QTRY_COMPARE_WITH_TIMEOUT(ActionOf(*student, teacher), int(ActionMicOn), kWaitMs);
        verifyStudentsHearTheTeacher(true);
        holdAlt(false);
        QCOMPARE(bar().TalkModeButton()->width(), 96);
        for (ClientHarness* student : { m_first.get(), m_second.get() })
            QTRY_COMPARE_WITH_TIMEOUT(ActionOf(*student, teacher), int(ActionMicOff), kWaitMs);
        verifyStudentsHearTheTeacher(false);
        verifyAllAgree();
    }

    // A recording started from the tool bar takes in what the room hears
    // while the teacher talks; stopped, it is a sound file in the chosen
    // folder.
    void theTeacherRecords()
    {
        const QString folder = m_files.filePath(QStringLiteral("records"));
        QVERIFY(QDir().mkpath(folder));
        Nexus::GetSettings()->SetAudioRecordPath(folder);
        QString fault = nvclass::test::StartRecording(bar());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // What the room hears while the teacher talks: the tone.
        holdAlt(true);
        verifyStudentsHearTheTeacher(true);
        QTRY_VERIFY_WITH_TIMEOUT(
            nvclass::test::RecordedPeak(nvclass::test::Recordings(folder).value(0)) > kSoundPeak,
            kMediaMs);
        holdAlt(false);
        fault = nvclass::test::StopRecording(bar(), folder);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        verifyAllAgree();
        verifyVideoFlows();
    }

    void aStudentLeavesAndComesBack()
    {
        const QStringList chatBefore = m_second->chat;
        const int uid = m_second->userId();
        emit m_second->data().SendUserLogoutMsg(1);
        m_secondMedia.reset(); // leaves the media room with the lesson
        QTRY_VERIFY_WITH_TIMEOUT(!data().GetUserInfo(uid), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_first->data().GetUserInfo(uid), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!player().Tile(uid), kWaitMs);
        m_secondScreen.reset();
        m_second.reset();

        m_second = join("student2");
        m_secondScreen = screenOf(*m_second);
        m_secondMedia = joinMedia(*m_second);
        verifyAllAgree();
        if (m_secondMedia) {
            verifyInTheMediaRoom(*m_secondMedia);
            SwitchCamera(*m_second, *m_secondMedia, true);
            verifyVideoFlows();
        }
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<QStringList&>(m_second->chat), chatBefore, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_second->data().Marks().size(), 1, kWaitMs);
        QCOMPARE(m_second->data().Marks().first()->m_strUuid, m_mark);
    }

    void everyoneAgreesAgainAfterTheServiceRestarts()
    {
        // The connections break and the renewals find nobody for a while.
        m_expectedWarnings = { QRegularExpression(QStringLiteral("^WebSockClient, socket error: ")),
            QRegularExpression(
                QStringLiteral("^DataManager::UserJoin error: \"Connection refused\"$")) };
        QVERIFY(restartService());
        // The restarted service knows only its seed: the added page and the
        // drawings go for everyone alike.
        QTRY_COMPARE_WITH_TIMEOUT(data().CourseWare().size(), m_seedPages, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(data().Channel()->IsConnected(), kWaitMs);
        verifyAllAgree();
        emit data().SendChatMsg(QStringLiteral("after the restart"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_second->chat.contains(QStringLiteral("王老师: after the restart")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_first->chat.contains(QStringLiteral("王老师: after the restart")), kWaitMs);
        // The restarted room knew no camera as on: each client whose camera
        // is on told it again, and everyone holds the cameras as on. The
        // media server kept every stream meanwhile.
        if (m_lesson)
            verifyCamerasOn();
        verifyVideoFlows();
    }

    // The teacher sends the second student out through the popup of the
    // participant's row: that student leaves, the others lose the row.
    void theTeacherRemovesAStudent()
    {
        const int removed = m_second->userId();
        QSignalSpy exits(&m_second->data(), &DataManager::Exit);
        choose(removed, QStringLiteral("踢出教室"));
        QTRY_COMPARE_WITH_TIMEOUT(exits.count(), 1, kWaitMs);
        m_secondMedia.reset(); // leaves the media room with the lesson
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Left().Participants().Row(removed), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_first->data().GetUserInfo(removed), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!player().Tile(removed), kWaitMs);
        if (m_lesson)
            verifyTeacherSeesMovingVideo(m_first->userId());
    }

    void theTeacherEndsTheLesson()
    {
        m_window->Top().Bar().Exit();
        QCOMPARE(int(Nexus::GetProfile()->m_dwLoginPhase), int(LoginPhaseBackToLobby));
        QVERIFY(m_window->Lobby().isVisible());
        const int teacher = data().m_dwUserId;
        QTRY_VERIFY_WITH_TIMEOUT(!m_first->data().GetUserInfo(teacher), kWaitMs);
        // The window's engine left the media room and is gone.
        QVERIFY(!RtcEngineProxy::Instance().HasEngine());
        if (m_firstMedia) {
            QTRY_VERIFY_WITH_TIMEOUT(m_firstMedia->offline.contains(teacher), kMediaMs);
            QVERIFY(!m_firstMedia->remote.contains(teacher));
        }
        emit m_first->data().SendUserLogoutMsg(1);
        m_firstMedia.reset();
    }
};

NVCLASS_TEST_MAIN(TestWholeLesson)
#include "tst_wholelesson.moc"
