// A lesson held for its whole length: a teacher and a student, each a
// process of its own, in one room of a local Janus media server, each
// sending a camera and a microphone whose device clock runs 200 parts per
// million off the system's (as a sound server's does), the teacher sharing
// a window now and then (when there is an X server). Sampled each interval:
// the samples each microphone dropped, the gaps in the tone each receives
// from the other, the share of 50 ms pieces of it that its speaker played
// (a sink of a sound server of the bench's own) beside a floor (the same
// tone played straight into another sink of that server, so that what the
// loaded machine and the sound server lose is told apart from what the
// client loses), and the memory (RSS) and CPU of each client and of the
// server.
// Run by hand: build/bench/media/nvclass-bench-soak [minutes] (60 by
// default); under xvfb-run for the shares.

#include "BenchArguments.h"
#include "BenchLoop.h"
#include "DriftingMicrophone.h"
#include "MediaClient.h"
#include "MediaLesson.h"
#include "SoundMonitor.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "platform/HeapPolicy.h"
#include "platform/janus/JanusRtcEngine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QWidget>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <memory>

using BenchLoop::Out;

namespace {

constexpr double kDriftPpm = 200;
constexpr int kTeacherHertz = 440;
constexpr int kStudentHertz = 660;
// The microphone's tone is about a third of full scale; so is the floor's.
constexpr double kFloorVolume = 0.3;

// The sound server's sink a participant's speaker plays into.
QString SpeakerOf(const QString& name)
{
    return QStringLiteral("soak_") + name;
}

// What a client counts, and reports each interval: samples its microphone
// dropped, and sound received that it had to decode anew.
std::atomic<int> g_dropped { 0 };
std::atomic<int> g_decodedAnew { 0 };

void CountDrops(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("Can't record audio fast enough")))
        ++g_dropped;
    if (message.contains(QLatin1String("decoding it anew")))
        ++g_decodedAnew;
}

// The tone in a recording: pieces of 10 ms whose loudest sample is under a
// twentieth of full scale are gaps; the first 100 ms of a file, where the
// recording starts, are not judged.
struct Hearing
{
    double seconds = 0;
    int gaps = 0;
    int longestMs = 0;
    double lostMs = 0;
};

Hearing Listen(const QString& path)
{
    Hearing hearing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return hearing;
    const QByteArray bytes = file.readAll();
    const int data = bytes.indexOf("data");
    if (data < 0)
        return hearing;
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData() + data + 8);
    const int count = (bytes.size() - data - 8) / 2;
    constexpr int kPiece = 441; // a mono recording at 44.1 kHz
    constexpr int kQuiet = 32768 / 20;
    int run = 0;
    for (int piece = 10; (piece + 1) * kPiece <= count; ++piece) {
        int peak = 0;
        for (int i = 0; i < kPiece; ++i)
            peak = std::max(peak, std::abs(int(samples[piece * kPiece + i])));
        hearing.seconds += 0.01;
        if (peak >= kQuiet) {
            run = 0;
            continue;
        }
        hearing.gaps += run == 0;
        hearing.lostMs += 10;
        hearing.longestMs = std::max(hearing.longestMs, ++run * 10);
    }
    return hearing;
}

// A window to share: a moving picture, so that the share sends frames.
class Board : public QWidget
{
public:
    Board()
    {
        resize(640, 360);
        startTimer(40);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override { update(); }

private:
    int m_nFrame = 0;
};

void Board::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect((m_nFrame++ * 4) % width(), 100, 80, 80), Qt::darkBlue);
}

// One participant: joins, then reports each interval until its time is up.
int RunClient(const QStringList& args)
{
    const qint64 uid = args.value(2).toLongLong();
    const bool teacher = args.value(6) == QLatin1String("teacher");
    const int minutes = args.value(7).toInt();
    const int intervalS = args.value(8).toInt();
    qInstallMessageHandler(&CountDrops);
    gst_init(nullptr, nullptr);
    nvclass::test::RegisterDriftingMicrophone();
    MediaClient client(uid);
    JanusRtcEngine::Options options = MediaClient::Defaults(true);
    options.audioSource = QStringLiteral("driftingmicrophone speed=%1 hertz=%2")
                              .arg(1 + kDriftPpm / 1e6, 0, 'f', 6)
                              .arg(teacher ? kTeacherHertz : kStudentHertz);
    options.audioSink = QStringLiteral("pulsesink device=") + SpeakerOf(args.value(6));
    client.engine.SetOptions(options);
    if (!client.Join(args.value(3), args.value(4), args.value(5))) {
        Out() << "refused\n";
        return 1;
    }
    const bool shares = teacher && !qEnvironmentVariableIsEmpty("DISPLAY");
    Board board;
    if (shares)
        board.show();
    const QString recording = QDir::temp().filePath(QStringLiteral("soak-%1.wav").arg(uid));
    QElapsedTimer clock;
    clock.start();
    bool sharing = false;
    for (int tick = 1; clock.elapsed() < qint64(minutes) * 60000; ++tick) {
        client.engine.StartAudioRecording(recording, 2);
        BenchLoop::Spin(intervalS * 1000);
        client.engine.StopAudioRecording();
        const Hearing hearing = Listen(recording);
        QFile::remove(recording);
        // The teacher shares for two intervals in three.
        if (shares && (tick % 3 == 0) == sharing) {
            sharing = !sharing;
            if (sharing)
                client.engine.StartScreenCaptureByWindowId(
                    qint64(board.winId()), QRect(), RtcScreenCaptureParams());
            else
                client.engine.StopScreenCapture();
        }
        Out() << "sample " << clock.elapsed() / 1000 << " dropped " << g_dropped.exchange(0)
              << " heard " << hearing.seconds << " gaps " << hearing.gaps << " longest "
              << hearing.longestMs << " lost " << hearing.lostMs << " sharing " << sharing
              << " anew " << g_decodedAnew.exchange(0) << "\n";
        Out().flush();
    }
    client.engine.LeaveChannel();
    return 0;
}

qint64 RssKb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A client process as the conductor sees it.
struct Participant
{
    QString name;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<SoundMonitor> speaker;
    // The speaker's and the floor's pieces at the last report.
    int piecesBefore = 0;
    int heardBefore = 0;
    int floorPiecesBefore = 0;
    int floorHeardBefore = 0;
    // The same after the first interval, which holds the joins.
    int piecesJudged = 0;
    int heardJudged = 0;
    int floorPiecesJudged = 0;
    int floorHeardJudged = 0;
    double cpuBefore = 0;
    qint64 cpuBeforeMs = 0; // on the conductor's clock
    qint64 firstRssKb = 0; // after the first interval, once joined
    qint64 lastRssKb = 0;
    double cpuSum = 0;
    int samples = 0;
    int dropped = 0;
    int gaps = 0;
    int longestMs = 0;
    double lostMs = 0;
    double heardS = 0;
};

double Share(int heard, int pieces)
{
    return pieces > 0 ? 100.0 * heard / pieces : 0;
}

// The share of pieces played since the last report, at the participant's
// speaker and at the floor, as "<speaker> % (floor <floor> %)".
QString HeardSince(Participant& who, const SoundMonitor& floor)
{
    const int pieces = who.speaker->Pieces();
    const int heard = who.speaker->Heard();
    const int floorPieces = floor.Pieces();
    const int floorHeard = floor.Heard();
    const QString text = QStringLiteral("%1 % (floor %2 %)")
                             .arg(Share(heard - who.heardBefore, pieces - who.piecesBefore), 0,
                                 'f', 1)
                             .arg(Share(floorHeard - who.floorHeardBefore,
                                      floorPieces - who.floorPiecesBefore),
                                 0, 'f', 1);
    who.piecesBefore = pieces;
    who.heardBefore = heard;
    who.floorPiecesBefore = floorPieces;
    who.floorHeardBefore = floorHeard;
    return text;
}

void TakeReports(Participant& who, const SoundMonitor& floor, double cpuPercent)
{
    const qint64 rss = RssKb(who.process->processId());
    // The first interval holds the joins.
    const bool judged = who.samples > 0;
    while (who.process->canReadLine()) {
        const QStringList f = QString::fromUtf8(who.process->readLine()).simplified().split(' ');
        if (f.value(0) != QLatin1String("sample"))
            continue;
        who.dropped += f.value(3).toInt();
        if (judged) {
            who.heardS += f.value(5).toDouble();
            who.gaps += f.value(7).toInt();
            who.longestMs = std::max(who.longestMs, f.value(9).toInt());
            who.lostMs += f.value(11).toDouble();
        }
        Out() << qSetFieldWidth(8) << who.name << qSetFieldWidth(0) << " t=" << f.value(1)
              << " s  dropped " << f.value(3) << "  gaps " << f.value(7) << " (longest "
              << f.value(9) << " ms)  heard " << HeardSince(who, floor) << "  RSS "
              << rss / 1024 << " MB  CPU " << QString::number(cpuPercent, 'f', 1)
              << " %  sharing " << f.value(13) << "  decoded anew " << f.value(15) << "\n";
    }
    if (who.samples++ == 0) {
        who.firstRssKb = rss;
        who.piecesJudged = who.piecesBefore;
        who.heardJudged = who.heardBefore;
        who.floorPiecesJudged = who.floorPiecesBefore;
        who.floorHeardJudged = who.floorHeardBefore;
    }
    else
        who.cpuSum += cpuPercent;
    who.lastRssKb = rss;
}

void Summarise(const Participant& who, const SoundMonitor& floor, double minutes)
{
    const double growth = minutes > 0 ? (who.lastRssKb - who.firstRssKb) / 1024.0 / minutes : 0;
    Out() << who.name << ": dropped samples " << who.dropped << " times; received "
          << QString::number(who.heardS, 'f', 0) << " s of the other's tone, " << who.gaps
          << " gaps, " << who.lostMs << " ms lost, longest " << who.longestMs
          << " ms; its speaker played "
          << QString::number(Share(who.speaker->Heard() - who.heardJudged,
                                 who.speaker->Pieces() - who.piecesJudged),
                 'f', 1)
          << " % of 50 ms pieces (floor "
          << QString::number(Share(floor.Heard() - who.floorHeardJudged,
                                 floor.Pieces() - who.floorPiecesJudged),
                 'f', 1)
          << " %); RSS "
          << who.firstRssKb / 1024 << " -> " << who.lastRssKb / 1024 << " MB ("
          << QString::number(growth, 'f', 2) << " MB/min); CPU mean "
          << QString::number(who.cpuSum / std::max(1, who.samples - 1), 'f', 1) << " % of a core\n";
}

int Conduct(int minutes)
{
    const int intervalS = minutes > 10 ? 60 : 20;
    MediaLesson lesson;
    if (!JanusRtcEngine::Available() || !lesson.Start()) {
        Out() << "No media server or no GStreamer WebRTC here\n";
        return 1;
    }
    nvclass::test::SoundServer sound;
    if (!sound.Start()) {
        Out() << "No sound server here (pulseaudio)\n";
        return 1;
    }
    Participant people[2];
    people[0].name = QStringLiteral("teacher");
    people[1].name = QStringLiteral("student");
    const QString floorSink = SpeakerOf(QStringLiteral("floor"));
    for (const QString& sink : { SpeakerOf(people[0].name), SpeakerOf(people[1].name), floorSink })
        nvclass::test::SoundServer::Pactl({ QStringLiteral("load-module"),
            QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sink });
    const std::unique_ptr<GstElement, void (*)(GstElement*)> floorTone(
        gst_parse_launch(QStringLiteral("audiotestsrc is-live=true wave=sine freq=%1 volume=%2 ! "
                                        "audioconvert ! audioresample ! pulsesink device=%3")
                             .arg(kTeacherHertz)
                             .arg(kFloorVolume)
                             .arg(floorSink)
                             .toUtf8()
                             .constData(),
            nullptr),
        [](GstElement* pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        });
    gst_element_set_state(floorTone.get(), GST_STATE_PLAYING);
    const SoundMonitor floor(floorSink);
    for (int i = 0; i < 2; ++i) {
        people[i].speaker = std::make_unique<SoundMonitor>(SpeakerOf(people[i].name));
        const qint64 uid = lesson.Member(i);
        QString appId;
        const QString key = lesson.FetchKey(uid, &appId);
        people[i].process = std::make_unique<QProcess>();
        people[i].process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        people[i].process->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("client"), QString::number(uid), appId, key, lesson.Room(),
                people[i].name, QString::number(minutes), QString::number(intervalS) });
    }
    Out() << "Two clients for " << minutes << " minutes, sampled every " << intervalS << " s\n";
    Out().flush();
    const double serverBefore = BenchLoop::CpuSeconds(lesson.Server().Pid());
    QElapsedTimer clock;
    clock.start();
    for (auto& who : people)
        who.cpuBefore = BenchLoop::CpuSeconds(who.process->processId());
    while (people[0].process->state() != QProcess::NotRunning
        || people[1].process->state() != QProcess::NotRunning) {
        // A report, or both clients ended.
        BenchLoop::Await(
            [&] {
                return people[0].process->canReadLine() || people[1].process->canReadLine()
                    || (people[0].process->state() == QProcess::NotRunning
                        && people[1].process->state() == QProcess::NotRunning);
            },
            intervalS * 2000);
        const qint64 nowMs = clock.elapsed();
        for (auto& who : people) {
            if (!who.process->canReadLine())
                continue;
            const double cpu = BenchLoop::CpuSeconds(who.process->processId());
            TakeReports(who, floor,
                (cpu - who.cpuBefore) * 100000 / std::max<qint64>(1, nowMs - who.cpuBeforeMs));
            who.cpuBefore = cpu;
            who.cpuBeforeMs = nowMs;
        }
        Out().flush();
    }
    const double seconds = clock.elapsed() / 1000.0;
    for (const auto& who : people)
        Summarise(who, floor, (seconds - intervalS) / 60);
    Out() << "media server: CPU "
          << QString::number(
                 (BenchLoop::CpuSeconds(lesson.Server().Pid()) - serverBefore) * 100 / seconds, 'f',
                 1)
          << " % of a core, RSS " << RssKb(lesson.Server().Pid()) / 1024 << " MB\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the client does.
    HeapPolicy::ShareHeapsAmongThreads();
    const bool client = argc > 1 && qstrcmp(argv[1], "client") == 0;
    if (!client) {
        nvclass::test::PrepareEnvironment();
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    QApplication app(argc, argv);
    if (client)
        return RunClient(app.arguments());
    BenchArguments arguments(argc, argv, "[minutes]   (60 by default)");
    const int minutes = arguments.TakeCount(60);
    arguments.Finish();
    gst_init(nullptr, nullptr);
    return Conduct(minutes);
}
