// Camera-on to the first painted remote frame: a student switches the camera
// on as the tool bar does (the engine's camera and the classroom's camera
// message) and the teacher's whole window, in the lesson on the local
// service and a media server of the bench's own, opens the student's tile
// and paints its first frame. Twenty times, the camera switched off (and
// the tile gone) in between; median and worst.
//
//   nvclass-bench-cameraon [rounds]   (default 20)

#include "BenchArguments.h"
#include "ClientHarness.h"
#include "ClientWindow.h"
#include "MediaClient.h"
#include "MediaLesson.h"
#include "SoundServer.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/Resources.h"
#include "media/Player.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/janus/JanusRtcEngine.h"
#include "window/MainWindow.h"
#include "window/RightArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kWaitMs = 30000;

// The figures only: the client's own log lines go.
void QuietLog(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int Run(int rounds)
{
    nvclass::test::SoundServer sound;
    if (!JanusRtcEngine::Available() || !sound.Start()) {
        std::printf("No GStreamer WebRTC or no sound server here\n");
        return 1;
    }
    // Before the window's engine is made: it offers loopback only.
    qputenv("NVCLASS_MEDIA_ICE_ADDRESS", "127.0.0.1");
    RegisterResources();
    SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/cameraon.ini"));
    MemorySecretStore secrets;
    SecretStore::SetInstance(&secrets);
    MediaLesson lesson;
    if (!lesson.Start())
        return 1;
    std::unique_ptr<MainWindow> window
        = nvclass::test::TeachersLesson(lesson.Service().urls().httpBase());
    if (!window)
        return 1;
    const int teacher = Nexus::GetDataManager()->m_dwUserId;
    Player& player = window->Right().PlayerPane();

    ClientHarness student(lesson.Service(), QStringLiteral("student1"));
    student.skipNetworkTest();
    student.enter(QStringLiteral("10001"));
    MediaClient media(student.userId());
    const int uid = student.userId();
    if (!student.waitUntilReady()
        || !media.Join(student.data().m_strAppId.get(), student.data().m_strChannelKey.get(),
            student.data().m_strRoomId.get())
        || !QTest::qWaitFor([&] { return media.remote.contains(teacher); }, kWaitMs))
        return 1;
    auto camera = [&](bool on) {
        media.engine.EnableLocalVideo(on);
        emit student.data().LocalCameraStatusNofity(on ? 1 : 2);
    };
    camera(false);

    QList<int> times;
    QString order;
    for (int round = 0; round < rounds; ++round) {
        if (!QTest::qWaitFor([&] { return !player.Tile(uid); }, kWaitMs))
            return 1;
        QElapsedTimer clock;
        clock.start();
        camera(true);
        if (!QTest::qWaitFor(
                [&] { return nvclass::test::PaintedFrames(*window, uid) >= 1; }, kWaitMs))
            return 1;
        times.append(int(clock.elapsed()));
        order += QStringLiteral(" %1").arg(times.last());
        camera(false);
    }
    std::sort(times.begin(), times.end());
    std::printf("camera-on to the first painted remote frame, %d rounds: median %d ms, "
                "worst %d ms, best %d ms\n  in order (ms):%s\n",
        int(times.size()), times.at(times.size() / 2), times.last(), times.first(),
        qPrintable(order));
    std::fflush(stdout);
    window.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    nvclass::test::PrepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(&QuietLog);
    QApplication app(argc, argv);
    BenchArguments arguments(argc, argv, "[runs]   (20 by default)");
    const int runs = arguments.TakeCount(20);
    arguments.Finish();
    return Run(runs);
}
