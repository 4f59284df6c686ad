#include "ClientHarness.h"
#include "ClientWindow.h"
#include "EngineReports.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "media/Player.h"
#include "media/PlayerItem.h"
#include "platform/LocalRtcEngine.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/VideoFrameSink.h"
#include "window/MainWindow.h"
#include "window/RightArea.h"
#include "window/titlebar/UserGuideWidget.h"

#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

#include <memory>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

// Entry, channel join and frames on a loaded machine.
constexpr int kWaitMs = 20000;

// A student in the same lesson: its data layer on the local service and a
// local engine of its own in the teacher's channel, with a view of the
// teacher's video.
class Student
{
public:
    explicit Student(ClassroomService& service)
        : client(service, QStringLiteral("student1"))
    {
        client.skipNetworkTest();
        client.enter(QStringLiteral("10001"));
    }
    ~Student() { engine.Release(); }

    bool JoinChannel()
    {
        if (!client.waitUntilReady())
            return false;
        // Where the client's own engine looks for its channels.
        engine.SetMeetingFolder(
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/nvclass-media");
        engine.Create(client.data().m_strAppId.get(), &reports);
        engine.EnableVideo();
        engine.EnableLocalVideo(false);
        return engine.JoinChannel(client.data().m_strChannelKey.get(),
                   client.data().m_strRoomId.get(), client.userId())
            == 0;
    }

    // The camera as the tool bar switches it: the engine and the classroom.
    void SwitchCamera(bool on)
    {
        engine.EnableLocalVideo(on);
        emit client.data().LocalCameraStatusNofity(on ? 1 : 2);
    }

    void See(qint64 uid) { engine.SetupRemoteVideo(RtcVideoCanvas { uid, view, 1 }); }

    ClientHarness client;
    LocalRtcEngine engine;
    nvclass::test::EngineReports reports;
    std::shared_ptr<VideoFrameSink> view = std::make_shared<VideoFrameSink>();
};

} // namespace

// A teacher's whole window and a student on the local classroom service,
// meeting in the lesson's media channel through local engines: each sees the
// other's video while the camera is on; the tile goes when the camera goes
// off or the participant leaves.
class TestMediaFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    MemorySecretStore m_secrets;

    Player& player() { return m_window->Right().PlayerPane(); }
    int teacherUid() { return Nexus::GetDataManager()->m_dwUserId; }

    // The tile of `uid` shows frames from the channel.
    bool tileShowsVideo(int uid)
    {
        PlayerItem* tile = player().Tile(uid);
        return tile && tile->isVisible() && tile->NativeView()
            && tile->NativeView()->PaintedFrames() >= 2;
    }

    void saveShot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("NVCLASS_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // The first lesson's guide lies over everything: leave it first.
        if (m_window->Guide().isVisible())
            m_window->Guide().ExitButton()->click();
        m_window->grab().save(folder + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/mediaflow.ini"));
        SecretStore::SetInstance(&m_secrets);
    }

    void init()
    {
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        m_window = nvclass::test::TeachersLesson(m_service->urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_window.reset(); // releases the registry, leaves the channel
        m_service.reset();
        Timings::Instance().Reset();
    }

    void eachSeesTheOtherWhileTheCameraIsOn()
    {
        auto student = std::make_unique<Student>(*m_service);
        QVERIFY(student->JoinChannel());
        const int studentUid = student->client.userId();
        QTRY_VERIFY_WITH_TIMEOUT(
            student->reports.Has(QStringLiteral("peer %1").arg(teacherUid())), kWaitMs);

        // The student's camera goes on: the teacher's Player opens its tile.
        student->SwitchCamera(true);
        QTRY_VERIFY_WITH_TIMEOUT(tileShowsVideo(studentUid), kWaitMs);

        // The teacher's camera goes on: the student receives its video, the
        // teacher sees the own tile beside the student's.
        student->See(teacherUid());
        emit Nexus::GetDataManager()->LocalCameraStatusNofity(1);
        QTRY_VERIFY_WITH_TIMEOUT(
            student->reports.Has(QStringLiteral("video %1 on").arg(teacherUid())), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(student->view->FrameCount() >= 3, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(tileShowsVideo(teacherUid()), kWaitMs);
        QCOMPARE(player().TileUids(), QList<int>({ teacherUid(), studentUid }));
        saveShot(QStringLiteral("teacher-two-tiles.png"));

        // The student's camera goes off: the tile goes.
        student->SwitchCamera(false);
        QTRY_VERIFY_WITH_TIMEOUT(!player().Tile(studentUid), kWaitMs);
        QVERIFY(player().Tile(teacherUid()));

        // On again, then the student leaves the lesson: the tile goes too.
        student->SwitchCamera(true);
        QTRY_VERIFY_WITH_TIMEOUT(tileShowsVideo(studentUid), kWaitMs);
        emit student->client.data().SendUserLogoutMsg(1);
        QTRY_VERIFY_WITH_TIMEOUT(!player().Tile(studentUid), kWaitMs);
        student.reset();
        QVERIFY(player().Tile(teacherUid()));
    }
};

NVCLASS_TEST_MAIN(TestMediaFlow)
#include "tst_mediaflow.moc"
