// Live media through a local Janus media server: for one sender and one
// viewer, one sender and ten viewers, and four clients each sending and
// watching the three others, the time from a join to the first remote
// frame, the frames per second at every viewer and the CPU of the clients
// and of the server; next to a bare GStreamer pipeline that encodes and
// decodes the same picture without a network (the floor).

#include "ClassroomService.h"
#include "MediaClient.h"
#include "MediaRooms.h"
#include "MediaServer.h"
#include "SeedData.h"
#include "TestEnv.h"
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

constexpr int kWindowMs = 5000;
constexpr int kWaitMs = 20000;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// CPU seconds a process has used so far.
double CpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(file.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

// Runs the event loop until `done` or the time is up.
bool Await(const std::function<bool()>& done, int ms = kWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void Spin(int ms)
{
    Await([] { return false; }, ms);
}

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

class Bench
{
public:
    bool Start();
    void OneToMany(int viewers, int joins);
    void FourByFour();
    void Floor();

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
    for (const auto& member : m_service->seed().members()) {
        if (member.schoolId == lesson.schoolId)
            m_lstUids.append(member.userId.toLongLong());
    }
    return m_lstUids.size() >= 11;
}

QString Bench::Key(qint64 uid)
{
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(m_service->urls().httpBase()
        + QStringLiteral("/api/media/key/room/%1/%2/token").arg(m_strRoom).arg(uid))));
    Await([reply] { return reply->isFinished(); });
    const QString key = QJsonDocument::fromJson(reply->readAll())
                            .object()
                            .value(QStringLiteral("channelKey"))
                            .toString();
    reply->deleteLater();
    return key;
}

std::unique_ptr<MediaClient> Bench::Join(int index, bool audience)
{
    auto client = std::make_unique<MediaClient>(m_lstUids.at(index));
    client->Join(m_server.Url(), Key(client->uid), m_strRoom, audience);
    return client;
}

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
    const double seconds = window.elapsed() / 1000.0;
    double lowest = 1e9;
    double sum = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const double fps = (it.key().first->Frames(it.key().second) - it.value()) / seconds;
        lowest = std::min(lowest, fps);
        sum += fps;
    }
    const double own = (CpuSeconds(getpid()) - ownBefore) / seconds * 100;
    const double server = (CpuSeconds(m_server.Pid()) - serverBefore) / seconds * 100;
    out() << QStringLiteral("  fps at viewers: mean %1, lowest %2 (%3 streams watched)\n")
                 .arg(sum / std::max(1, before.size()), 0, 'f', 1)
                 .arg(lowest, 0, 'f', 1)
                 .arg(before.size());
    out() << QStringLiteral("  CPU: all %1 clients %2 % of a core (%3 % per client, %4 % per "
                            "sent stream); media server %5 %\n")
                 .arg(clients)
                 .arg(own, 0, 'f', 1)
                 .arg(own / clients, 0, 'f', 1)
                 .arg(own / std::max(1, streams), 0, 'f', 1)
                 .arg(server, 0, 'f', 1);
    out().flush();
}

// The sender stays; viewers join (and for 1 to 1 leave again) `joins` times.
void Bench::OneToMany(int viewers, int joins)
{
    out() << QStringLiteral("1 to %1\n").arg(viewers);
    auto sender = Join(0, false);
    Await([&] { return sender->joined == 1; });
    QList<int> firstFrames;
    std::vector<std::unique_ptr<MediaClient>> watching;
    const int rounds = viewers == 1 ? joins : 1;
    for (int round = 0; round < rounds; ++round) {
        watching.clear();
        for (int i = 0; i < viewers; ++i)
            watching.push_back(Join(1 + i, true));
        for (const auto& viewer : watching) {
            Await([&] { return viewer->firstFrameMs.contains(sender->uid); });
            if (viewer->firstFrameMs.contains(sender->uid))
                firstFrames.append(viewer->firstFrameMs.value(sender->uid));
        }
    }
    out() << QStringLiteral("  join to first remote frame: %1\n").arg(Stats(firstFrames));
    QList<MediaClient*> all;
    for (const auto& viewer : watching)
        all.append(viewer.get());
    Measure(all, { sender.get() }, viewers + 1, 1);
}

void Bench::FourByFour()
{
    out() << QStringLiteral("4 by 4\n");
    std::vector<std::unique_ptr<MediaClient>> clients;
    QList<MediaClient*> all;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(Join(i, false));
        all.append(clients.back().get());
    }
    QList<int> firstFrames;
    for (MediaClient* viewer : all) {
        for (MediaClient* sender : all) {
            if (viewer == sender)
                continue;
            Await([&] { return viewer->firstFrameMs.contains(sender->uid); });
            if (viewer->firstFrameMs.contains(sender->uid))
                firstFrames.append(viewer->firstFrameMs.value(sender->uid));
        }
    }
    out() << QStringLiteral("  join to first remote frame: %1\n").arg(Stats(firstFrames));
    Measure(all, all, 4, 4);
}

// The same picture and tone encoded and decoded in one pipeline, no network.
void Bench::Floor()
{
    out() << QStringLiteral("bare GStreamer pipeline (floor)\n");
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
        out() << "  cannot build: " << (error ? error->message : "") << "\n";
        return;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "frames");
    quint64 frames = 0;
    QElapsedTimer clock;
    clock.start();
    int firstMs = -1;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const double cpuBefore = CpuSeconds(getpid());
    const QDeadlineTimer deadline(kWindowMs + 1000);
    QElapsedTimer window;
    while (!deadline.hasExpired()) {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND);
        if (!sample)
            continue;
        if (firstMs < 0) {
            firstMs = int(clock.elapsed());
            window.start();
        }
        ++frames;
        gst_sample_unref(sample);
    }
    const double seconds = window.elapsed() / 1000.0;
    out() << QStringLiteral("  start to first frame: %1 ms\n  fps: %2\n  CPU: %3 % of a core\n")
                 .arg(firstMs)
                 .arg((frames - 1) / seconds, 0, 'f', 1)
                 .arg((CpuSeconds(getpid()) - cpuBefore) / clock.elapsed() * 100000, 0, 'f', 1);
    out().flush();
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

} // namespace

int main(int argc, char** argv)
{
    nvclass::test::PrepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    Bench bench;
    bench.Floor();
    if (!bench.Start()) {
        out() << "No media server or no GStreamer WebRTC here\n";
        return 1;
    }
    bench.OneToMany(1, 10);
    bench.OneToMany(10, 1);
    bench.FourByFour();
    return 0;
}
