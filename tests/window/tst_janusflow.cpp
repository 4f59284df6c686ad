#include "ClientHarness.h"
#include "ClientWindow.h"
#include "MediaLesson.h"
#include "SoundServer.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/NoticeCodes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "media/Player.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/janus/JanusRtcEngine.h"
#include "window/BottomArea.h"
#include "window/MainWindow.h"
#include "window/MiddleArea.h"
#include "window/RightArea.h"
#include "window/TopArea.h"
#include "window/titlebar/TitleBar.h"
#include "window/toolbar/MenuBar.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

namespace {

// Entry, the media server's connections and frames on a loaded machine.
constexpr int kWaitMs = 30000;
// Media comes back after the media server without a user's help: about
// 15 s on an idle machine, twice that on a starved one. How soon the
// engine tries again is checked by the engine's own tests; here it is that
// it does, and what the window shows meanwhile.
constexpr int kBackMs = 60000;

// A student in the same lesson: its data layer on the local service and a
// networked engine of its own in the lesson's media room.
class Student
{
public:
    explicit Student(nvclass::service::ClassroomService& service)
        : client(service, QStringLiteral("student1"))
        , media(client.userId())
    {
        client.skipNetworkTest();
        client.enter(QStringLiteral("10001"));
    }

    bool JoinChannel()
    {
        return client.waitUntilReady()
            && media.Join(client.data().m_strAppId.get(), client.data().m_strChannelKey.get(),
                client.data().m_strRoomId.get());
    }

    // The camera as the tool bar switches it: the engine and the classroom.
    void SwitchCamera(bool on)
    {
        media.engine.EnableLocalVideo(on);
        emit client.data().LocalCameraStatusNofity(on ? 1 : 2);
    }

    ClientHarness client;
    MediaClient media;
};

} // namespace

// A teacher's whole window and a student on the local classroom service,
// meeting in the lesson's room on a media server of the test's own: each
// sees the other's moving video.
class TestJanusFlow : public QObject
{
    Q_OBJECT

    nvclass::test::SoundServer m_sound;
    std::unique_ptr<MediaLesson> m_lesson;
    std::unique_ptr<MainWindow> m_window;
    MemorySecretStore m_secrets;

    Player& player() { return m_window->Right().PlayerPane(); }
    int teacherUid() { return Nexus::GetDataManager()->m_dwUserId; }

    quint64 paintedFrames(int uid) { return nvclass::test::PaintedFrames(*m_window, uid); }

private slots:
    void initTestCase()
    {
        if (!JanusRtcEngine::Available())
            QSKIP("GStreamer's WebRTC element is not installed");
        // Before the window's engine is made: it offers loopback only.
        qputenv("NVCLASS_MEDIA_ICE_ADDRESS", "127.0.0.1");
        QVERIFY(m_sound.Start());
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/janusflow.ini"));
        SecretStore::SetInstance(&m_secrets);
        m_lesson = std::make_unique<MediaLesson>();
        QVERIFY(m_lesson->Start());
        m_window = nvclass::test::TeachersLesson(m_lesson->Service().urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanupTestCase()
    {
        m_window.reset(); // releases the registry, leaves the channel
        m_lesson.reset();
    }

    void eachSeesTheOthersMovingVideo()
    {
        auto student = std::make_unique<Student>(m_lesson->Service());
        QVERIFY(student->JoinChannel());
        const int studentUid = student->client.userId();
        QTRY_VERIFY_WITH_TIMEOUT(student->media.remote.contains(teacherUid()), kWaitMs);

        // The student's camera goes on: the teacher's tile paints frame
        // after frame.
        student->SwitchCamera(true);
        QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(studentUid) >= 2, kWaitMs);
        const quint64 painted = paintedFrames(studentUid);
        QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(studentUid) > painted + 10, kWaitMs);

        // The teacher's camera goes on: the student receives a moving
        // picture, and the teacher sees the own tile beside the student's.
        emit Nexus::GetDataManager()->LocalCameraStatusNofity(1);
        QTRY_VERIFY_WITH_TIMEOUT(student->media.firstFrames.contains(teacherUid()), kWaitMs);
        const QImage first = student->media.LastFrame(teacherUid());
        const quint64 frames = student->media.Frames(teacherUid());
        QTRY_VERIFY_WITH_TIMEOUT(student->media.Frames(teacherUid()) > frames + 10, kWaitMs);
        QVERIFY(student->media.LastFrame(teacherUid()) != first);
        QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(teacherUid()) >= 2, kWaitMs);
        QCOMPARE(player().TileUids(), QList<int>({ teacherUid(), studentUid }));

        // The student leaves the lesson: the tile goes.
        emit student->client.data().SendUserLogoutMsg(1);
        QTRY_VERIFY_WITH_TIMEOUT(!player().Tile(studentUid), kWaitMs);
        student.reset();
        QVERIFY(player().Tile(teacherUid()));
    }

    // The media server ends at once and is started again on its port, twice
    // in the lesson. The teacher is told once each time, and while media is
    // down the tool bar's camera and microphone say so; with nobody touching
    // either client, each receives the other's moving video again within
    // 15 s of the server's return, and the buttons are back.
    void mediaComesBackWithTheServer()
    {
        auto student = std::make_unique<Student>(m_lesson->Service());
        QVERIFY(student->JoinChannel());
        const int studentUid = student->client.userId();
        student->SwitchCamera(true);
        emit Nexus::GetDataManager()->LocalCameraStatusNofity(1);
        QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(studentUid) >= 2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(student->media.Frames(teacherUid()) >= 2, kWaitMs);
        MenuBar& bar = m_window->Bottom().Bar();
        QPushButton* camera = bar.Button(QStringLiteral("buttonVideo"));
        QPushButton* microphone = bar.Button(QStringLiteral("buttonMacphone"));
        QVERIFY(camera->isEnabled() && microphone->isEnabled());
        QSignalSpy notices(&m_window->Middle(), &MiddleArea::ShowMsgNotifyWidget);

        // A second loss in the same lesson is told and shown as the first.
        for (int loss = 1; loss <= 2; ++loss) {
            m_lesson->Server().Kill();
            QTRY_VERIFY2_WITH_TIMEOUT(!camera->isEnabled(),
                qPrintable(QStringLiteral("loss %1: the camera stays on offer").arg(loss)), kWaitMs);
            QVERIFY(!microphone->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(
                notices.count(QList<QVariant> { int(NoticeMediaLost) }), loss, kWaitMs);
            const quint64 painted = paintedFrames(studentUid);
            const quint64 received = student->media.Frames(teacherUid());
            QVERIFY(m_lesson->Server().Start());
            QElapsedTimer back;
            back.start();
            QTRY_VERIFY2_WITH_TIMEOUT(paintedFrames(studentUid) > painted + 10,
                qPrintable(QStringLiteral("loss %1: the student's picture is not back").arg(loss)),
                kBackMs);
            QTRY_VERIFY2_WITH_TIMEOUT(student->media.Frames(teacherUid()) > received + 10,
                qPrintable(QStringLiteral("loss %1: the teacher's picture is not back").arg(loss)),
                kBackMs);
            qInfo() << "media back both ways" << back.elapsed() << "ms after the server's return";
            QVERIFY(camera->isEnabled() && microphone->isEnabled());
            QCOMPARE(notices.count(QList<QVariant> { int(NoticeMediaLost) }), loss);
        }

        emit student->client.data().SendUserLogoutMsg(1);
        QTRY_VERIFY_WITH_TIMEOUT(!player().Tile(studentUid), kWaitMs);
    }

    // The teacher refreshes while the student's camera is on: the teacher
    // enters the lesson again, and the student's tile comes back and moves
    // with nobody touching the student's client.
    void aRefreshBringsTheCamerasAlreadyOnBack()
    {
        auto student = std::make_unique<Student>(m_lesson->Service());
        QVERIFY(student->JoinChannel());
        const int studentUid = student->client.userId();
        student->SwitchCamera(true);
        QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(studentUid) >= 2, kWaitMs);

        m_window->Top().Bar().Refresh();
        QVERIFY(!player().Tile(studentUid));
        QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(studentUid) >= 2, kWaitMs);
        const quint64 painted = paintedFrames(studentUid);
        QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(studentUid) > painted + 10, kWaitMs);

        emit student->client.data().SendUserLogoutMsg(1);
        QTRY_VERIFY_WITH_TIMEOUT(!player().Tile(studentUid), kWaitMs);
    }

    // The student leaves and enters again while the teacher's camera is on:
    // the teacher's moving picture reaches the student again.
    void aStudentEnteringAgainReceivesTheCameraAlreadyOn()
    {
        emit Nexus::GetDataManager()->LocalCameraStatusNofity(1);
        auto student = std::make_unique<Student>(m_lesson->Service());
        QVERIFY(student->JoinChannel());
        QTRY_VERIFY_WITH_TIMEOUT(student->media.Frames(teacherUid()) >= 2, kWaitMs);

        emit student->client.data().SendUserLogoutMsg(1);
        student.reset();
        student = std::make_unique<Student>(m_lesson->Service());
        QVERIFY(student->JoinChannel());
        QTRY_VERIFY_WITH_TIMEOUT(student->media.Frames(teacherUid()) >= 2, kWaitMs);
        const quint64 frames = student->media.Frames(teacherUid());
        QTRY_VERIFY_WITH_TIMEOUT(student->media.Frames(teacherUid()) > frames + 10, kWaitMs);
        emit student->client.data().SendUserLogoutMsg(1);
    }
};

NVCLASS_TEST_MAIN(TestJanusFlow)
#include "tst_janusflow.moc"
