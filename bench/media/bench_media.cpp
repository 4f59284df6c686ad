// Live media through a local Janus media server: for two clients each
// sending one camera and showing the other's (in turns with the floor), one
// sender and one viewer, one sender and ten viewers, and four clients each
// sending and watching the three others, the time from a join to the first
// remote frame, the frames per second at every viewer and the CPU of the
// clients and of the server; next to a bare GStreamer pipeline that encodes
// and decodes the same picture without a network (the floor).
// Run by hand: build/bench/media/nvclass-bench-media [each-way]

#include "BenchArguments.h"
#include "BenchLoop.h"
#include "ClassroomService.h"
#include "MediaClient.h"
#include "MediaRooms.h"
#include "MediaServer.h"
#include "SeedData.h"
#include "TestEnv.h"
#include "media/VideoView.h"
#include "platform/janus/JanusRtcEngine.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QThread>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

// Runs each case in this one process and prints its figures as text. The floor comes first because
// it needs no server; Bench::Start then brings up the media server and the classroom service, and
// later cases draw their clients from the user ids it gathered. A case joins clients through Join,
// waits for first frames, then counts frames and CPU time over a window of this many milliseconds.
// As all clients share the process, their CPU is read as one sum and divided. Clients live as long
// as the case that made them, so each case starts from an empty set.
constexpr int kWindowMs = 5000;

using BenchLoop::Await;
using BenchLoop::CpuSeconds;
using BenchLoop::Out;
using BenchLoop::Spin;

// Sorts its own copy of the values and takes the element at size / 2 as the median: the third
// smallest of five, and for an even count the upper of the middle two, so of ten joins the sixth.
// The empty case returns early because there is no element to index.
QString Stats(QList<int> values)
{
    if (values.isEmpty())
        return QStringLiteral("none");
    std::sort(values.begin(), values.end());
    return QStringLiteral("median %1 ms, worst %2 ms (%3 joins)")
        .arg(values.at(values.size() / 2))
        .arg(values.last())
        .arg(values.size());
}

// One run of the floor pipeline. firstMs stays -1, and fps and cpu stay 0, when the pipeline could
// not be built or gave no picture in time.
struct FloorRun
{
    int firstMs = -1;
    double fps = 0;
    double cpu = 0; // percent of a core
};

// Owns the server, the service and the ids the cases use. Members are destroyed in reverse order,
// so the service goes before the media server it was given; keep m_server declared first.
class Bench
{
public:
    bool Start();
    void OneToMany(int viewers, int joins);
    void FourByFour();
    void Floor();
    void OneEachWay(int rounds);

private:
    std::unique_ptr<MediaClient> Join(int index, bool audience);
    QString Key(qint64 uid);
    // Frames per second at each viewer of each sender, and CPU over the window.
    void Measure(const QList<MediaClient*>& viewers, const QList<MediaClient*>& senders,
        int clients, int streams);

    MediaServer m_server;
    std::unique_ptr<ClassroomService> m_service;
    QNetworkAccessManager m_network;
    QString m_strRoom;
    QList<qint64> m_lstUids;
};

// Must succeed before any case that calls Join, since it fills the room and the user ids. It gives
// up at the first step that fails.
bool Bench::Start()
{
    if (!JanusRtcEngine::Available() || !m_server.Start())
        return false;
    ServiceSettings settings;
    settings.mediaServerUrl = m_server.Url();
    settings.mediaServerSecret = m_server.Secret();
    settings.mediaServerAdminKey = m_server.AdminKey();
    settings.extraStudents = 12;
    m_service = std::make_unique<ClassroomService>(settings);
    if (!m_service->start() || !Await([this] { return m_service->mediaRooms()->ready(); }))
        return false;
    const auto& lesson = m_service->seed().lessons().first();
    m_strRoom = lesson.roomNo;
    // Only members of the same school as the first lesson are kept, as that lesson's room is the
    // one every client joins.
    for (const auto& member : m_service->seed().members()) {
        if (member.schoolId == lesson.schoolId)
            m_lstUids.append(member.userId.toLongLong());
    }
    // The largest case takes indexes 0 to 10: one sender and ten viewers. With fewer ids, at() in
    // Join would run past the end of the list.
    return m_lstUids.size() >= 11;
}

// Asks the service over HTTP for the channel key of one user in the room. The wait makes an
// asynchronous request look like a plain call; a reply without the field gives an empty string.
QString Bench::Key(qint64 uid)
{
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(m_service->urls().httpBase()
        + QStringLiteral("/api/media/key/room/%1/%2/token").arg(m_strRoom).arg(uid))));
    Await([reply] { return reply->isFinished(); });
    const QString key = QJsonDocument::fromJson(reply->readAll())
                            .object()
                            .value(QStringLiteral("channelKey"))
                            .toString();
    // The reply belongs to the caller of get(), and deleteLater leaves its deletion to the event
    // loop, as Qt asks for network replies.
    reply->deleteLater();
    return key;
}

// Returns without waiting for the join to finish; callers wait on `joined` or `firstFrameMs`
// themselves, so several clients can be joining at once. The index selects the user, so clients
// alive together need different ones.
std::unique_ptr<MediaClient> Bench::Join(int index, bool audience)
{
    auto client = std::make_unique<MediaClient>(m_lstUids.at(index));
    client->Join(m_server.Url(), Key(client->uid), m_strRoom, audience);
    return client;
}

// Takes the difference of two readings of the frame counters and CPU times, so whatever came
// before the window does not count. `clients` and `streams` only divide the CPU sum; the watched
// streams are counted from the pairs.
void Bench::Measure(const QList<MediaClient*>& viewers, const QList<MediaClient*>& senders,
    int clients, int streams)
{
    QMap<QPair<MediaClient*, qint64>, quint64> before;
    for (MediaClient* viewer : viewers)
        for (MediaClient* sender : senders)
            if (viewer != sender)
                before.insert({ viewer, sender->uid }, viewer->Frames(sender->uid));
    const double ownBefore = CpuSeconds(getpid());
    const double serverBefore = CpuSeconds(m_server.Pid());
    QElapsedTimer window;
    window.start();
    Spin(kWindowMs);
    // The measured time is used rather than kWindowMs, so a wait that overruns does not raise the
    // rates.
    const double seconds = window.elapsed() / 1000.0;
    double lowest = 1e9;
    double sum = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const double fps = (it.key().first->Frames(it.key().second) - it.value()) / seconds;
        lowest = std::min(lowest, fps);
        sum += fps;
    }
    // CPU seconds over wall seconds: 2.2 s used in a 5 s window is 44 % of a core. With 11 clients
    // and one sent stream, that prints as 4 % per client and 44 % per stream. The figure can pass
    // 100 % when several cores are busy.
    const double own = (CpuSeconds(getpid()) - ownBefore) / seconds * 100;
    const double server = (CpuSeconds(m_server.Pid()) - serverBefore) / seconds * 100;
    Out() << QStringLiteral("  fps at viewers: mean %1, lowest %2 (%3 streams watched)\n")
                 .arg(sum / std::max(1, before.size()), 0, 'f', 1)
                 .arg(lowest, 0, 'f', 1)
                 .arg(before.size());
    Out() << QStringLiteral("  CPU: all %1 clients %2 % of a core (%3 % per client, %4 % per "
                            "sent stream); media server %5 %\n")
                 .arg(clients)
                 .arg(own, 0, 'f', 1)
                 .arg(own / clients, 0, 'f', 1)
                 .arg(own / std::max(1, streams), 0, 'f', 1)
                 .arg(server, 0, 'f', 1);
    Out().flush();
}

// The sender stays; viewers join (and for 1 to 1 leave again) `joins` times.
void Bench::OneToMany(int viewers, int joins)
{
    Out() << QStringLiteral("1 to %1\n").arg(viewers);
    auto sender = Join(0, false);
    Await([&] { return sender->joined == 1; });
    QList<int> firstFrames;
    std::vector<std::unique_ptr<MediaClient>> watching;
    // `joins` counts only with a single viewer; a larger audience joins once.
    const int rounds = viewers == 1 ? joins : 1;
    for (int round = 0; round < rounds; ++round) {
        // Destroys the viewers of the round before, so that the same users can join afresh. Those
        // of the last round stay for Measure.
        watching.clear();
        for (int i = 0; i < viewers; ++i)
            watching.push_back(Join(1 + i, true));
        for (const auto& viewer : watching) {
            Await([&] { return viewer->firstFrameMs.contains(sender->uid); });
            // The wait can end without a frame, so the entry is checked again; a viewer that saw
            // nothing is left out, and the printed number of joins shows it.
            if (viewer->firstFrameMs.contains(sender->uid))
                firstFrames.append(viewer->firstFrameMs.value(sender->uid));
        }
    }
    Out() << QStringLiteral("  join to first remote frame: %1\n").arg(Stats(firstFrames));
    QList<MediaClient*> all;
    for (const auto& viewer : watching)
        all.append(viewer.get());
    Measure(all, { sender.get() }, viewers + 1, 1);
}

void Bench::FourByFour()
{
    Out() << QStringLiteral("4 by 4\n");
    std::vector<std::unique_ptr<MediaClient>> clients;
    // Plain pointers to what `clients` owns; they serve as viewers and as senders, and hold only
    // while that vector lives.
    QList<MediaClient*> all;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(Join(i, false));
        all.append(clients.back().get());
    }
    QList<int> firstFrames;
    // All four have been told to join before the first wait. Each ordered pair gives one time, so
    // a full run has 12 values.
    for (MediaClient* viewer : all) {
        for (MediaClient* sender : all) {
            if (viewer == sender)
                continue;
            Await([&] { return viewer->firstFrameMs.contains(sender->uid); });
            if (viewer->firstFrameMs.contains(sender->uid))
                firstFrames.append(viewer->firstFrameMs.value(sender->uid));
        }
    }
    Out() << QStringLiteral("  join to first remote frame: %1\n").arg(Stats(firstFrames));
    Measure(all, all, 4, 4);
}

// The same picture and tone encoded and decoded in one pipeline, no network,
// the decoded pictures taken as a viewer takes them: what a client that sends
// one camera and receives one cannot do with less.
FloorRun RunFloor(int windowMs)
{
    FloorRun run;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc is-live=true pattern=ball ! videoconvert ! videoscale ! videorate ! "
        "video/x-raw,format=I420,width=360,height=360,framerate=24/1 ! vp8enc deadline=1 "
        "cpu-used=4 target-bitrate=600000 keyframe-max-dist=48 ! rtpvp8pay pt=96 ! "
        "rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=BGRx ! appsink name=frames "
        "sync=false "
        "audiotestsrc is-live=true wave=sine ! audioconvert ! audioresample ! "
        "audio/x-raw,rate=48000,channels=1 ! opusenc bitrate=32000 ! rtpopuspay pt=97 ! "
        "rtpopusdepay ! opusdec ! fakesink sync=true",
        &error);
    if (!pipeline) {
        Out() << "  cannot build: " << (error ? error->message : "") << "\n";
        g_clear_error(&error);
        return run;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "frames");
    QElapsedTimer clock;
    clock.start();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    quint64 frames = 0;
    double cpuBefore = 0;
    QElapsedTimer window;
    // The limit runs from the start, the window from the first picture. With 5000 ms asked for, a
    // first picture after more than 2 s shortens the window, and a pipeline that gives none ends
    // after 7 s.
    const QDeadlineTimer deadline(windowMs + 2000);
    while (!deadline.hasExpired() && (!window.isValid() || window.elapsed() < windowMs)) {
        // Waits at most 100 ms for a picture, so that the loop conditions are looked at again even
        // when none comes.
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND);
        if (!sample)
            continue;
        // The first picture opens the window and is not counted itself, which keeps the start-up
        // cost out of fps and CPU.
        if (run.firstMs < 0) {
            run.firstMs = int(clock.elapsed());
            cpuBefore = CpuSeconds(getpid());
            window.start();
        } else {
            ++frames;
        }
        gst_sample_unref(sample);
    }
    if (window.isValid() && window.elapsed() > 0) {
        run.fps = frames * 1000.0 / window.elapsed();
        // CPU seconds times 100 for percent and times 1000 for the milliseconds below: 1.5 s over
        // 5000 ms is 30 %.
        run.cpu = (CpuSeconds(getpid()) - cpuBefore) * 100000 / window.elapsed();
    }
    // gst_bin_get_by_name handed over a reference of its own, released apart from the pipeline's.
    // The pipeline must reach the NULL state before its last reference goes.
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return run;
}

void Bench::Floor()
{
    Out() << QStringLiteral("bare GStreamer pipeline (floor)\n");
    const FloorRun run = RunFloor(kWindowMs);
    Out() << QStringLiteral("  start to first frame: %1 ms\n  fps: %2\n  CPU: %3 % of a core\n")
                 .arg(run.firstMs)
                 .arg(run.fps, 0, 'f', 1)
                 .arg(run.cpu, 0, 'f', 1);
    Out().flush();
}

// Two clients, each sending its camera and showing its own picture and the
// other's, as in a lesson of two; in turns with the floor, so that both
// meet the same load on a shared machine.
void Bench::OneEachWay(int rounds)
{
    Out() << QStringLiteral("1 each way (each client sends one and receives one), in turns with "
                            "the floor\n");
    QList<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // The floor finishes before the clients of the round exist, so neither adds to the other's
        // CPU reading.
        const FloorRun floor = RunFloor(kWindowMs);
        auto one = Join(0, false);
        auto other = Join(1, false);
        std::vector<std::unique_ptr<VideoView>> views;
        for (MediaClient* client : { one.get(), other.get() }) {
            // The user whose picture this client shows: always the other one. With its own preview
            // that makes two views a client, four in all.
            const qint64 seen = client == one.get() ? other->uid : one->uid;
            views.push_back(std::make_unique<VideoView>());
            client->engine.SetupRemoteVideo({ seen, views.back()->Sink() });
            views.push_back(std::make_unique<VideoView>());
            client->engine.SetupLocalVideo({ client->uid, views.back()->Sink() });
            client->engine.StartPreview();
        }
        for (const auto& view : views) {
            view->resize(360, 360);
            view->show();
        }
        Await([&] {
            return one->firstFrameMs.contains(other->uid) && other->firstFrameMs.contains(one->uid);
        });
        // One more second after the first frames, so that the cost of joining stays out of the
        // window.
        Spin(1000);
        const double before = CpuSeconds(getpid());
        QElapsedTimer window;
        window.start();
        Spin(kWindowMs);
        // Both clients run in this process, hence the final halving: 4 CPU seconds over 5000 ms
        // are 80 %, or 40 % for each. Against a floor of 20 % the ratio is x2.00.
        const double client = (CpuSeconds(getpid()) - before) * 100000 / window.elapsed() / 2;
        ratios.append(client / floor.cpu);
        Out() << QStringLiteral("  round %1: floor %2 %, client %3 % of a core: x%4\n")
                     .arg(round + 1)
                     .arg(floor.cpu, 0, 'f', 1)
                     .arg(client, 0, 'f', 1)
                     .arg(ratios.last(), 0, 'f', 2);
        Out().flush();
    }
    std::sort(ratios.begin(), ratios.end());
    // The ratio is formed within each round and the median taken afterwards, so one disturbed
    // round of five does not move the result far.
    Out() << QStringLiteral("  median x%1 of the floor\n").arg(ratios.value(ratios.size() / 2), 0,
        'f', 2);
    Out().flush();
}

} // namespace

int main(int argc, char** argv)
{
    nvclass::test::PrepareEnvironment();
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // "each-way" runs only the comparison of one client with the floor.
    BenchArguments arguments(argc, argv, "[each-way]   (every case by default)");
    const bool eachWayOnly = arguments.TakeFlag("each-way");
    arguments.Finish();
    // GStreamer must be initialised before Floor parses its pipeline.
    gst_init(nullptr, nullptr);
    Bench bench;
    bench.Floor();
    if (!bench.Start()) {
        Out() << "No media server or no GStreamer WebRTC here\n";
        return 1;
    }
    bench.OneEachWay(5);
    if (eachWayOnly)
        return 0;
    bench.OneToMany(1, 10);
    bench.OneToMany(10, 1);
    bench.FourByFour();
    return 0;
}
