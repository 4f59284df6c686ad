// Frame path benchmark: the cost of remote video from the engine's frame
// callback to the painted tile, as the process's CPU time per second of
// wall time (percent of one core), for 1, 4 and 16 tiles each receiving
// 360 x 360 frames at 24 fps. The engine is the recording engine: a thread
// of its own raises the frames, which pass the proxy's frame observer and
// each tile's sink before the tile paints them. The floor paints the same
// frames from memory into plain widgets of the same size, on a GUI timer.
//
//   nvclass-bench-framepath [seconds]   seconds per cell (default 4)

#include "BenchArguments.h"
#include "media/VideoView.h"
#include "platform/RecordingRtcEngine.h"
#include "platform/RtcEngineProxy.h"
#include "platform/VideoFrameSink.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QPainter>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 360;
constexpr int kFps = 24;
constexpr qint64 kFirstUid = 3001;
const QSize kTile(240, 180);

double CpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A second of distinct frames, as a camera would send them.
std::vector<QImage> Frames()
{
    std::vector<QImage> frames;
    for (int i = 0; i < kFps; ++i) {
        QImage frame(kSide, kSide, QImage::Format_RGB32);
        for (int y = 0; y < kSide; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < kSide; ++x)
                line[x] = qRgb((x + i * 10) & 0xff, (y + i * 5) & 0xff, (x ^ y) & 0xff);
        }
        frames.push_back(frame);
    }
    return frames;
}

// The floor's tile: paints the frame it holds as a video view does.
class MemoryView : public QWidget
{
public:
    QImage frame;
    quint64 painted = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QSize fitted = size().scaled(frame.size(), Qt::KeepAspectRatio);
        const QRect source(
            QPoint((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2),
            fitted);
        QPainter painter(this);
        painter.drawImage(rect(), frame, source);
        ++painted;
    }
};

struct Measure
{
    double corePercent = 0;
    double paintedFps = 0; // per tile
};

// Runs the event loop for `seconds` and measures the whole process.
template <typename Painted> Measure Run(int seconds, int tiles, Painted painted)
{
    const double cpu = CpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    return { 100.0 * (CpuSeconds() - cpu) / elapsed, double(painted()) / elapsed / tiles };
}

template <typename View> QWidget* Grid(int tiles, std::vector<View*>& views)
{
    auto* window = new QWidget;
    auto* grid = new QGridLayout(window);
    const int columns = int(std::ceil(std::sqrt(double(tiles))));
    for (int i = 0; i < tiles; ++i) {
        auto* view = new View;
        view->setFixedSize(kTile);
        grid->addWidget(view, i / columns, i % columns);
        views.push_back(view);
    }
    window->show();
    QCoreApplication::processEvents();
    return window;
}

Measure Floor(int seconds, int tiles, const std::vector<QImage>& frames)
{
    std::vector<MemoryView*> views;
    QWidget* window = Grid(tiles, views);
    int next = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (MemoryView* view : views) {
            view->frame = frames[next % frames.size()];
            view->update();
        }
        ++next;
    });
    for (MemoryView* view : views)
        view->painted = 0;
    tick.start(1000 / kFps);
    const Measure measure = Run(seconds, tiles, [&] {
        quint64 painted = 0;
        for (MemoryView* view : views)
            painted += view->painted;
        return painted;
    });
    tick.stop();
    delete window;
    return measure;
}

Measure FramePath(int seconds, int tiles, const std::vector<QImage>& frames)
{
    RecordingRtcEngine engine;
    RtcEngine::SetInstance(&engine);
    RtcEngineProxy& proxy = RtcEngineProxy::Instance();
    proxy.ConfigWithAppId(
        QStringLiteral("bench"), QStringLiteral("key"), QStringLiteral("room"), 1, nullptr);
    proxy.StartVideo();
    std::vector<VideoView*> views;
    QWidget* window = Grid(tiles, views);
    for (int i = 0; i < tiles; ++i)
        proxy.RenderRemoteVideo(kFirstUid + i, views[size_t(i)]->Sink());
    const quint64 before = [&] {
        quint64 painted = 0;
        for (VideoView* view : views)
            painted += view->PaintedFrames();
        return painted;
    }();

    std::atomic<bool> running { true };
    std::thread sender([&] {
        auto due = std::chrono::steady_clock::now();
        for (size_t next = 0; running; ++next) {
            for (int i = 0; i < tiles; ++i)
                engine.RaiseRemoteFrame(kFirstUid + i, frames[next % frames.size()]);
            due += std::chrono::microseconds(1000000 / kFps);
            std::this_thread::sleep_until(due);
        }
    });
    const Measure measure = Run(seconds, tiles, [&] {
        quint64 painted = 0;
        for (VideoView* view : views)
            painted += view->PaintedFrames();
        return painted - before;
    });
    running = false;
    sender.join();
    proxy.LeaveChannel();
    delete window;
    RtcEngine::SetInstance(nullptr);
    return measure;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchArguments arguments(argc, argv, "[seconds per cell]   (4 by default)");
    const int seconds = arguments.TakeCount(4);
    arguments.Finish();
    const std::vector<QImage> frames = Frames();
    std::printf("%d x %d at %d fps into %d x %d tiles, %d s per cell, platform %s\n", kSide, kSide,
        kFps, kTile.width(), kTile.height(), seconds, qPrintable(QGuiApplication::platformName()));
    std::printf("| tiles | floor (from memory) | frame path | painted fps per tile |\n");
    std::printf("|---|---|---|---|\n");
    for (int tiles : { 1, 4, 16 }) {
        const Measure floor = Floor(seconds, tiles, frames);
        const Measure path = FramePath(seconds, tiles, frames);
        std::printf("| %d | %.1f %% | %.1f %% | %.1f (floor %.1f) |\n", tiles, floor.corePercent,
            path.corePercent, path.paintedFps, floor.paintedFps);
        std::fflush(stdout);
    }
    return 0;
}
