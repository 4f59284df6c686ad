// Protocol benchmark: incoming classroom messages per second through frame
// splitting, parsing and dispatch to the handlers on the "Profile Manager"
// thread, next to bare QJsonDocument::fromJson on the same messages (the
// floor). Debug output is switched off, as in a client without file logging
// whose console nobody reads.
//
// As in the client, every report of the data layer to the interface has a
// receiver on the GUI thread, whose event loop runs meanwhile: each report
// is queued to it and wakes it, which is part of the data layer's cost. The
// GUI thread only counts what it receives (the panes' own work is theirs).
//
//   nvclass-bench-protocol [frames] [runs] [bare]   (200000 frames, 5 runs;
//                                                    bare: no receivers)

#include "BenchArguments.h"
#include "ReportReceivers.h"
#include "app/Profile.h"
#include "core/WebSockClient.h"
#include "data/DataManager.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The kinds of message a lesson carries: keep-alives, microphone and camera
// states, presence, logins, chat, shapes and a courseware list of known pages.
QStringList sampleMessages()
{
    const QString base
        = QStringLiteral(R"("roomId":"r10001","operatorId":"2103","timestamp":1797150000000)");
    return {
        QStringLiteral(
            R"({"type":96,"source":"0","dest":"2102","data":{"userId":"0","timestamp":1797150000000}})"),
        QStringLiteral(
            R"({"type":195,"source":"2103","dest":"r10001","data":{"alive":"true","speakerUserId":"2103","roomId":"r10001"}})"),
        QStringLiteral(
            R"({"type":194,"source":"2103","dest":"r10001","data":{"name":"camera","value":"open","operatorId":"2103","roomId":"r10001"}})"),
        QStringLiteral(R"({"type":132,"source":"2103","dest":"2102","data":{%1,"userStatus":2}})")
            .arg(base),
        QStringLiteral(
            R"({"type":129,"source":"2103","dest":"r10001","data":{%1,"userId":"2103","userName":"学生二","avatarUrl":"http://127.0.0.1/static/avatar/avatar-2103.png","role":"STUDENT","privilege":145,"alterablePrivilege":145,"userStatus":1}})")
            .arg(base),
        QStringLiteral(
            R"({"type":385,"source":"2103","dest":"r10001","data":{%1,"content":"老师好，这道题我还不太明白","destId":"r10001","operatorUserName":"学生二","type":"public","sourceId":"2103"}})")
            .arg(base),
        QStringLiteral(
            R"({"type":321,"source":"2103","dest":"r10001","data":{"type":"pencil","shapeId":"s1","whiteboardId":"w1","color":"#f74945","thickness":3,"points":[{"x":10,"y":20},{"x":11,"y":22},{"x":13,"y":25},{"x":16,"y":29},{"x":20,"y":34},{"x":25,"y":40}],"operatorId":"2103","roomId":"r10001"}})"),
        QStringLiteral(
            R"({"type":288,"source":"0","dest":"2102","data":{%1,"presentationShare":"p1","presentations":[{"presentationId":"p1","whiteboardId":"w1","slide":"http://127.0.0.1/static/page/page-p1.png","type":"pdf"},{"presentationId":"p2","whiteboardId":"w2","slide":"http://127.0.0.1/static/page/page-p2.png","type":"pdf"}]}})")
            .arg(base),
    };
}

// How often each sample occurs in a lesson's traffic: shapes and speaking
// states dominate; logins and lists are rare.
const int kWeights[] = { 2, 8, 1, 1, 1, 4, 20, 1 };

// Frames fed in one turn before the floor takes its turn on the same frames.
constexpr int kTurnFrames = 5000;

// Frames of one to four messages joined by "\r\n", as the service batches them.
QStringList makeFrames(const QStringList& messages, int frames, int* messageCount)
{
    QStringList mix;
    for (int i = 0; i < messages.size(); ++i) {
        for (int n = 0; n < kWeights[i]; ++n)
            mix << messages[i];
    }
    QStringList list;
    *messageCount = 0;
    for (int i = 0; i < frames; ++i) {
        QStringList parts;
        const int inFrame = 1 + i % 4;
        for (int j = 0; j < inFrame; ++j)
            parts << mix[(i * 7 + j * 13) % mix.size()];
        *messageCount += inFrame;
        list << parts.join(QStringLiteral("\r\n"));
    }
    return list;
}

} // namespace

// Each run feeds the frames through the pipeline and parses them bare, in
// turns of a few thousand frames, so that both meet the machine in the same
// state (the speed of this shared machine drifts within seconds); both are
// counted in the CPU time of the thread that does the work, so that other
// processes and the client's other threads do not count.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    BenchArguments arguments(argc, argv, "[frames] [runs] [bare]   (200000 frames, 5 runs, with receivers by default)");
    const int frameCount = arguments.TakeCount(200000);
    const int runs = arguments.TakeCount(5);
    const bool bare = arguments.TakeFlag("bare");
    arguments.Finish();
    Profile profile(QString(), true);
    profile.StartThreads();
    DataManager* data = profile.GetDataManager();
    data->m_dwUserId = 2102;
    data->m_strRoomId = QStringLiteral("r10001");
    int messageCount = 0;
    const QStringList frames = makeFrames(sampleMessages(), frameCount, &messageCount);
    qInstallMessageHandler(quiet);
    QLoggingCategory::setFilterRules(QStringLiteral("nvclass.channel.debug=false"));
    QMetaObject::invokeMethod(
        data,
        [&] {
            // A channel to nowhere: its frames are fed in directly.
            data->OnCreateWebSocket(QStringLiteral("ws://127.0.0.1:9/ws"));
            // Known participants and pages, so the handlers do their full work.
            data->Channel()->ProcessFrame(sampleMessages()[4]);
            data->Channel()->ProcessFrame(sampleMessages()[7]);
        },
        Qt::BlockingQueuedConnection);

    ReportReceivers receivers;
    const int reports = bare ? 0 : receivers.ConnectReports(data);
    std::printf("%d frames, %d messages; %d reports with a receiver on the GUI thread; thread "
                "CPU time per run\n",
        frameCount, messageCount, reports);
    std::vector<double> shares;
    qint64 keep = 0;
    // The runs are driven from a thread of their own, so that the GUI
    // thread's event loop is free to take the reports as they come.
    QThread* driver = QThread::create([&] {
        for (int run = 0; run < runs; ++run) {
            double pipelineMs = 0;
            double floorMs = 0;
            for (int first = 0; first < frames.size(); first += kTurnFrames) {
                const int last = std::min<int>(frames.size(), first + kTurnFrames);
                QMetaObject::invokeMethod(
                    data,
                    [&] {
                        const double start = ThreadCpuMs();
                        for (int i = first; i < last; ++i)
                            data->Channel()->ProcessFrame(frames[i]);
                        pipelineMs += ThreadCpuMs() - start;
                    },
                    Qt::BlockingQueuedConnection);
                const double start = ThreadCpuMs();
                for (int i = first; i < last; ++i) {
                    for (const QString& part : frames[i].split(QStringLiteral("\r\n")))
                        keep += QJsonDocument::fromJson(part.toUtf8()).object().size();
                }
                floorMs += ThreadCpuMs() - start;
            }
            shares.push_back(100.0 * floorMs / pipelineMs);
            std::printf("run %d: pipeline %8.1f ms (%8.0f messages/s), bare JSON parse %8.1f ms "
                        "(%8.0f messages/s): %.0f%% of the floor\n",
                run + 1, pipelineMs, messageCount / (pipelineMs / 1000), floorMs,
                messageCount / (floorMs / 1000), shares.back());
        }
    });
    QObject::connect(driver, &QThread::finished, &app, &QCoreApplication::quit);
    driver->start();
    app.exec();
    driver->wait();
    delete driver;
    QCoreApplication::processEvents();
    qInstallMessageHandler(nullptr);
    std::sort(shares.begin(), shares.end());
    std::printf("pipeline / floor throughput: median %.0f%%, range %.0f-%.0f%% (checksum %lld, "
                "%llu reports received)\n",
        shares[shares.size() / 2], shares.front(), shares.back(), keep,
        static_cast<unsigned long long>(receivers.received));
    for (auto it = receivers.bySignal.cbegin(); it != receivers.bySignal.cend(); ++it)
        std::printf("  %-28s %.3f per message\n", it.key().constData(),
            double(it.value()) / (double(messageCount) * runs));
    return 0;
}
