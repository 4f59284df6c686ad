// Video under packet loss. One client sends a moving picture that carries
// its own frame number; another watches it through a local Janus while a
// share of the RTP packets is lost, first on the way to the viewer, then
// on the way from the sender, over a network with a round trip of 20 ms.
// Every picture the viewer gets is compared
// with the one that was sent: reported per minute are the time a damaged
// picture was on show and the time the picture stood still.
// Run by hand: build/bench/media/nvclass-bench-packetloss [seconds] [loss %]

#include "BenchArguments.h"
#include "BenchLoop.h"
#include "MediaClient.h"
#include "MediaLesson.h"
#include "TestEnv.h"
#include "platform/janus/JanusRtcEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using BenchLoop::Await;
using BenchLoop::Out;

namespace {

constexpr int kSide = 360;
constexpr int kFps = 24;
const char* const kChannel = "nvclass-bench-loss";

// The frame number, in two rows of 16-pixel blocks at the top: its bits,
// and below them the same bits inverted, so that a damaged row reads as
// no number at all.
constexpr int kBlock = 16;
constexpr int kBits = 20;
constexpr int kBarcodeLeft = 20;
constexpr int kBarcodeHeight = 2 * kBlock;

// A picture is damaged where one of its 16 x 16 blocks is this far from
// the one sent; the clean pictures of the calibration stay far above it.
constexpr double kDamagedBlockPsnr = 22.0;
// A loopback has no round trip; the media server keeps packets to resend
// only for peers it measures one for.
constexpr int kRoundTripMs = 20;
// Pictures further apart than this stand still for the user.
constexpr qint64 kFrozenGapMs = 125;

int Luma(QRgb pixel)
{
    return (qRed(pixel) * 77 + qGreen(pixel) * 150 + qBlue(pixel) * 29) >> 8;
}

// Smooth colours moving everywhere, so that every block depends on the
// picture before it, three moving discs, and the number.
QImage Picture(int n)
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    std::vector<int> red(kSide), green(kSide);
    std::vector<int> blue(2 * kSide);
    for (int i = 0; i < kSide; ++i) {
        red[i] = int(128 + 90 * std::sin((i + 4.0 * n) / 23.0));
        green[i] = int(128 + 90 * std::sin((i + 3.0 * n) / 31.0));
    }
    for (int i = 0; i < 2 * kSide; ++i)
        blue[i] = int(128 + 90 * std::sin((i - 5.0 * n) / 41.0));
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            line[x] = qRgb(red[x], green[y], blue[x + y]);
    }
    const QRgb discColours[] = { qRgb(240, 240, 40), qRgb(30, 30, 200), qRgb(220, 30, 30) };
    for (int k = 0; k < 3; ++k) {
        const double cx = 180 + 130 * std::sin(n * 0.05 + k * 2.1);
        const double cy = 200 + 120 * std::cos(n * 0.037 + k * 1.3);
        for (int y = std::max(0, int(cy) - 31); y < std::min(kSide, int(cy) + 32); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = std::max(0, int(cx) - 31); x < std::min(kSide, int(cx) + 32); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 30 * 30)
                    line[x] = discColours[k];
            }
        }
    }
    for (int bit = 0; bit < kBits; ++bit) {
        const bool one = (n >> bit) & 1;
        for (int row = 0; row < 2; ++row) {
            const int grey = (one != (row == 1)) ? 255 : 0;
            for (int y = row * kBlock; y < (row + 1) * kBlock; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = kBarcodeLeft + bit * kBlock; x < kBarcodeLeft + (bit + 1) * kBlock; ++x)
                    line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return image;
}

double BlockMean(const QImage& image, int left, int top)
{
    int sum = 0;
    for (int y = top + 4; y < top + kBlock - 4; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = left + 4; x < left + kBlock - 4; ++x)
            sum += Luma(line[x]);
    }
    return sum / 64.0;
}

// -1 when the number cannot be read.
int NumberOf(const QImage& image)
{
    if (image.size() != QSize(kSide, kSide))
        return -1;
    int n = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const double bits = BlockMean(image, kBarcodeLeft + bit * kBlock, 0);
        const double inverted = BlockMean(image, kBarcodeLeft + bit * kBlock, kBlock);
        if (std::abs(bits - inverted) < 100)
            return -1;
        if (bits > inverted)
            n |= 1 << bit;
    }
    return n;
}

// The worst block below the number, in dB.
double WorstBlockPsnr(const QImage& seen, const QImage& sent)
{
    double worst = 99;
    for (int top = kBarcodeHeight; top + kBlock <= kSide; top += kBlock) {
        for (int left = 0; left + kBlock <= kSide; left += kBlock) {
            double error = 0;
            for (int y = top; y < top + kBlock; ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(seen.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(sent.constScanLine(y));
                for (int x = left; x < left + kBlock; ++x) {
                    const int d = Luma(a[x]) - Luma(b[x]);
                    error += d * d;
                }
            }
            error /= kBlock * kBlock;
            if (error > 0)
                worst = std::min(worst, 10 * std::log10(255.0 * 255.0 / error));
        }
    }
    return worst;
}

// Feeds the numbered pictures, kFps a second, to the sender's camera.
class PictureFeed
{
public:
    PictureFeed()
        : m_pPipeline(gst_parse_launch(
            QStringLiteral("appsrc name=feed is-live=true format=time do-timestamp=true "
                           "caps=video/x-raw,format=BGRx,width=%1,height=%1,framerate=%2/1 ! "
                           "intervideosink channel=%3")
                .arg(kSide)
                .arg(kFps)
                .arg(QLatin1String(kChannel))
                .toUtf8()
                .constData(),
            nullptr))
        , m_pSource(gst_bin_get_by_name(GST_BIN(m_pPipeline), "feed"))
    {
        gst_element_set_state(m_pPipeline, GST_STATE_PLAYING);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Push(); });
        m_timer.start(1000 / kFps);
    }
    ~PictureFeed()
    {
        m_timer.stop();
        gst_object_unref(m_pSource);
        gst_element_set_state(m_pPipeline, GST_STATE_NULL);
        gst_object_unref(m_pPipeline);
    }
    PictureFeed(const PictureFeed&) = delete;
    PictureFeed& operator=(const PictureFeed&) = delete;

private:
    void Push()
    {
        const QImage picture = Picture(m_dwNext++);
        GstBuffer* buffer = gst_buffer_new_memdup(picture.constBits(), picture.sizeInBytes());
        gst_app_src_push_buffer(GST_APP_SRC(m_pSource), buffer);
    }

    GstElement* m_pPipeline;
    GstElement* m_pSource;
    QTimer m_timer;
    int m_dwNext = 0;
};

// What the viewer had on show over one run.
struct Watched
{
    qint64 ms = 0;
    qint64 damagedMs = 0;
    qint64 frozenMs = 0;
    qint64 longestStillMs = 0;
    int pictures = 0;
    int damaged = 0;
    std::vector<double> psnr; // worst block of each picture that could be read

    // Seconds a minute.
    double PerMinute(qint64 partMs) const { return ms > 0 ? partMs * 60.0 / ms : 0; }
};

// Watches `sink` for `ms`: each picture counts from its arrival to the next.
Watched Watch(VideoFrameSink& sink, int ms)
{
    Watched watched;
    QElapsedTimer clock;
    clock.start();
    quint64 seenCount = sink.FrameCount();
    qint64 lastAt = 0;
    bool lastDamaged = false;
    auto account = [&](qint64 now) {
        const qint64 shown = now - lastAt;
        if (lastDamaged)
            watched.damagedMs += shown;
        if (shown > kFrozenGapMs)
            watched.frozenMs += shown - 1000 / kFps;
        watched.longestStillMs = std::max(watched.longestStillMs, shown);
    };
    while (clock.elapsed() < ms) {
        Await([&] { return sink.FrameCount() != seenCount || clock.elapsed() >= ms; }, ms);
        if (sink.FrameCount() == seenCount)
            break;
        const qint64 now = clock.elapsed();
        seenCount = sink.FrameCount();
        const QImage seen = sink.TakeFrame();
        account(now);
        lastAt = now;
        const int n = NumberOf(seen);
        double psnr = 0;
        if (n >= 0) {
            psnr = WorstBlockPsnr(seen, Picture(n));
            watched.psnr.push_back(psnr);
        }
        lastDamaged = n < 0 || psnr < kDamagedBlockPsnr;
        ++watched.pictures;
        watched.damaged += lastDamaged ? 1 : 0;
    }
    account(clock.elapsed());
    watched.ms = clock.elapsed();
    return watched;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(share * values.size())));
}

void Report(const char* what, const Watched& watched)
{
    Out() << what << "\n"
          << QStringLiteral("  %1 pictures in %2 s, %3 damaged; worst block PSNR: 1st "
                            "percentile %4 dB, median %5 dB\n")
                 .arg(watched.pictures)
                 .arg(watched.ms / 1000.0, 0, 'f', 1)
                 .arg(watched.damaged)
                 .arg(Percentile(watched.psnr, 0.01), 0, 'f', 1)
                 .arg(Percentile(watched.psnr, 0.5), 0, 'f', 1)
          << QStringLiteral("  per minute: damaged picture on show %1 s, picture still %2 s; "
                            "longest still %3 ms\n")
                 .arg(watched.PerMinute(watched.damagedMs), 0, 'f', 1)
                 .arg(watched.PerMinute(watched.frozenMs), 0, 'f', 1)
                 .arg(watched.longestStillMs);
    Out().flush();
}

class Bench
{
public:
    bool Start() { return JanusRtcEngine::Available() && m_lesson.Start(); }
    // The sender loses `senderLoss` of its packets, the viewer `viewerLoss`.
    void Run(const char* what, double senderLoss, double viewerLoss, int seconds);

private:
    std::unique_ptr<MediaClient> Join(int member, double loss, bool camera);

    MediaLesson m_lesson;
};

std::unique_ptr<MediaClient> Bench::Join(int member, double loss, bool camera)
{
    auto client = std::make_unique<MediaClient>(m_lesson.Member(member));
    JanusRtcEngine::Options options = MediaClient::Defaults(true);
    if (camera)
        options.videoSource = QStringLiteral("intervideosrc channel=%1").arg(QLatin1String(kChannel));
    options.network.lossShare = loss;
    options.network.roundTripMs = kRoundTripMs;
    client->engine.SetOptions(options);
    QString appId;
    const QString key = m_lesson.FetchKey(client->uid, &appId);
    client->Join(appId, key, m_lesson.Room());
    return client;
}

void Bench::Run(const char* what, double senderLoss, double viewerLoss, int seconds)
{
    PictureFeed feed;
    auto sender = Join(0, senderLoss, true);
    auto viewer = Join(1, viewerLoss, false);
    auto sink = std::make_shared<VideoFrameSink>();
    viewer->engine.SetupRemoteVideo({ sender->uid, sink });
    if (!Await([&] { return sink->FrameCount() > 0; })) {
        Out() << what << ": no picture arrived\n";
        return;
    }
    BenchLoop::Spin(2000);
    Report(what, Watch(*sink, seconds * 1000));
}

} // namespace

int main(int argc, char** argv)
{
    nvclass::test::PrepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    BenchArguments arguments(argc, argv, "[seconds per case] [percent lost]   (60 s and 5 % by default)");
    const int seconds = arguments.TakeCount(60, 5);
    const double loss = arguments.TakeNumber(5.0, 0) / 100;
    arguments.Finish();
    Bench bench;
    if (!bench.Start()) {
        Out() << "No media server or no GStreamer WebRTC here\n";
        return 1;
    }
    bench.Run("no loss (calibration)", 0, 0, 20);
    const QString percent = QString::number(loss * 100);
    bench.Run(qPrintable(QStringLiteral("%1 % lost on the way to the viewer").arg(percent)), 0,
        loss, seconds);
    bench.Run(qPrintable(QStringLiteral("%1 % lost on the way from the sender").arg(percent)), loss,
        0, seconds);
    return 0;
}
