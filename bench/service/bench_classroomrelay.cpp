// Load check of the classroom relay: one room, 40 connected clients, each
// sending a chat message and 20 whiteboard shapes. Every client must receive
// every message, from every sender in the order it was sent. Prints the
// messages relayed per second and the relay latency on loopback. The room
// takes shapes only from holders of the whiteboard right: the lesson's
// teacher, connected too, grants it to every client first, as the rights
// popup does, and the runs begin once each client has heard its grant.
//
// Two runs: "paced" (every client sends one message every 25 ms, as people
// draw) measures latency; "burst" (all messages at once) measures throughput.

#include "BenchArguments.h"
#include "ClassroomService.h"
#include "RoomSocket.h"
#include "ServiceThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using nvclass::bench::JoinToken;
using nvclass::bench::OpenClassroomSocket;
using nvclass::service::ServiceSettings;

namespace {

// Each message comes back to its own sender too, so a run is complete at 40 x 40 x 21 = 33600
// deliveries. The user ids in main count up from 2105, so 40 clients take 2105 to 2144.
constexpr int kClients = 40;
constexpr int kShapesPerClient = 20;
constexpr int kMessagesPerClient = 1 + kShapesPerClient;
// A paced run has 21 rounds of 40 messages, so sending takes about 525 ms and asks the room for
// 1600 messages in and 64000 deliveries out per second.
constexpr int kPacedIntervalMs = 25;
// The limit applies separately to the wait for the grants and to the wait for each run's
// deliveries.
constexpr int kRunLimitMs = 60000;
const QString kRoom = QStringLiteral("r10001");
const QString kTeacher = QStringLiteral("2101"); // the seed's teacher in school s1
constexpr int kRightMessage = 193;

// Steady clock shared by senders and receivers (one process).
QElapsedTimer benchClock;

// The tally of one run, shared by all clients: each adds its own receipts to the same object. No
// lock is needed because sends and receipts happen on the main thread.
struct Run
{
    // The name travels in each message and is compared on receipt, so the two runs must have
    // different names.
    QString name;
    std::vector<qint64> latenciesNs;
    // Negative means that nothing has been sent yet; the first send of any client replaces it.
    qint64 firstSendNs = -1;
    qint64 lastReceiveNs = 0;
    int outOfOrder = 0;
    int delivered = 0;
};

class BenchClient : public QObject
{
public:
    // The run is a reference to main's pointer, not a copy: when main points it at the next run,
    // all clients follow at once. That pointer must outlive the clients.
    BenchClient(const QString& userId, Run*& run)
        : m_userId(userId)
        , m_run(run)
        , m_socket(QString(), QWebSocketProtocol::Version13)
    {
        // Connected before main opens the socket, so nothing that arrives early is missed.
        connect(&m_socket, &QWebSocket::textMessageReceived, this, &BenchClient::onText);
    }

    QWebSocket& socket() { return m_socket; }
    // Sequence numbers start at 0 again in each run. Without the reset, the first burst message of
    // each sender would be compared with 21 and counted as out of order.
    void resetRun() { m_nextSeq.clear(); }
    bool mayDraw() const { return m_mayDraw; }

    // Message 0 is the chat message, 1..20 the shapes.
    void send(int seq)
    {
        // Needs a current run, as the name is read through the pointer. The send time goes as a
        // JSON number, a double, which holds whole nanoseconds exactly for about 104 days of clock
        // time.
        QJsonObject data { { "roomId", kRoom }, { "operatorId", m_userId }, { "seq", seq },
            { "run", m_run->name }, { "sentNs", double(benchClock.nsecsElapsed()) } };
        int type = 385;
        if (seq == 0) {
            data.insert("content", QStringLiteral("大家好"));
            data.insert("destId", kRoom);
            data.insert("operatorUserName", m_userId);
            data.insert("type", "public");
            data.insert("sourceId", m_userId);
        } else {
            type = 321;
            data.insert("type", "line");
            // Run, sender and number keep ids unique across both runs, for example "paced-2105-1"
            // and "burst-2105-1".
            data.insert("shapeId", QStringLiteral("%1-%2-%3").arg(m_run->name, m_userId).arg(seq));
            data.insert("whiteboardId", "bench-board");
            data.insert("color", "#EC2629");
            data.insert("thickness", 2);
            data.insert("startX", seq);
            data.insert("startY", seq);
            data.insert("endX", seq + 10);
            data.insert("endY", seq + 10);
        }
        if (m_run->firstSendNs < 0)
            m_run->firstSendNs = benchClock.nsecsElapsed();
        const QJsonObject message { { "type", type }, { "source", m_userId }, { "dest", kRoom },
            { "data", data } };
        m_socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

private:
    void onText(const QString& frame)
    {
        // Read once, before parsing, so that the messages of one frame share an arrival time and
        // the cost of decoding them stays out of their latency.
        const qint64 now = benchClock.nsecsElapsed();
        // One frame may carry several messages, separated by CR LF.
        for (const QString& part : frame.split(QStringLiteral("\r\n"))) {
            const QJsonObject message = QJsonDocument::fromJson(part.toUtf8()).object();
            const QJsonObject data = message.value("data").toObject();
            if (message.value("type").toInt() == kRightMessage
                && data.value("userId").toString() == m_userId)
                m_mayDraw = true;
            // This comes after the grant check because no run is set while the rights are handed
            // out. It also drops whatever belongs to another run, such as a paced message arriving
            // during the burst.
            if (!m_run || data.value("run").toString() != m_run->name)
                continue;
            const QString sender = message.value("source").toString();
            const int seq = data.value("seq").toInt();
            // An unknown sender is expected to start at 0. The expectation then follows what came,
            // so a gap counts once: 0, 1, 3, 4 gives one error. A swap counts more: 0, 2, 1, 3
            // gives three.
            if (seq != m_nextSeq.value(sender))
                ++m_run->outOfOrder;
            m_nextSeq[sender] = seq + 1;
            m_run->latenciesNs.push_back(now - qint64(data.value("sentNs").toDouble()));
            m_run->lastReceiveNs = now;
            ++m_run->delivered;
        }
    }

    QString m_userId;
    Run*& m_run;
    QWebSocket m_socket;
    QHash<QString, int> m_nextSeq;
    bool m_mayDraw = false;
};

// The teacher grants every client the whiteboard right; true once each has
// heard its own grant.
bool GrantWhiteboard(QWebSocket& teacher, const std::vector<std::unique_ptr<BenchClient>>& clients,
    const QStringList& userIds)
{
    for (const QString& userId : userIds) {
        const QJsonObject data { { "enabled", true }, { "operatorId", kTeacher },
            { "privilege", "whiteboard" }, { "roomId", kRoom }, { "userId", userId } };
        const QJsonObject message { { "type", kRightMessage }, { "source", kTeacher },
            { "dest", kRoom }, { "data", data } };
        teacher.sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    const auto allMayDraw = [&] {
        return std::all_of(clients.begin(), clients.end(),
            [](const std::unique_ptr<BenchClient>& client) { return client->mayDraw(); });
    };
    QElapsedTimer timer;
    timer.start();
    // The clients' sockets are read only while events are processed, so the wait has to run the
    // event loop itself.
    while (!allMayDraw() && timer.elapsed() < kRunLimitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return allMayDraw();
}

bool waitForDeliveries(const Run& run, int expected)
{
    QElapsedTimer timer;
    timer.start();
    // The pacer's timer also fires from this loop, so the paced run does its sending during this
    // wait.
    while (run.delivered < expected && timer.elapsed() < kRunLimitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return run.delivered == expected;
}

bool report(Run& run)
{
    const int expected = kClients * kClients * kMessagesPerClient;
    std::sort(run.latenciesNs.begin(), run.latenciesNs.end());
    const auto percentile = [&](double p) {
        if (run.latenciesNs.empty())
            return 0.0;
        // With all 33600 values, p50 takes index 16800 and p99 index 33264. For the maximum, the
        // product is 33600, one past the end, and is held to 33599.
        const size_t index
            = std::min(run.latenciesNs.size() - 1, size_t(p * run.latenciesNs.size()));
        return run.latenciesNs[index] / 1e6;
    };
    // When messages were sent but none came back, this is negative, and the rate is printed as 0.
    const double seconds = (run.lastReceiveNs - run.firstSendNs) / 1e9;
    std::printf("%-6s delivered %d of %d, out of order %d, %.0f messages/s relayed, "
                "latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
        qPrintable(run.name), run.delivered, expected, run.outOfOrder,
        seconds > 0 ? run.delivered / seconds : 0.0, percentile(0.50), percentile(0.99),
        percentile(1.0));
    return run.delivered == expected && run.outOfOrder == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchArguments(argc, argv, "   (no arguments)").Finish();
    benchClock.start();

    nvclass::bench::ServiceThread service;
    ServiceSettings settings;
    settings.extraStudents = kClients;
    if (const QString error = service.Start(settings); !error.isEmpty()) {
        std::fprintf(stderr, "service: %s\n", qPrintable(error));
        return 1;
    }

    // Null until the first run starts; declared before the clients, which keep a reference to it.
    Run* current = nullptr;
    QNetworkAccessManager manager;
    QWebSocket teacher(QString(), QWebSocketProtocol::Version13);
    if (!OpenClassroomSocket(teacher, service.Urls().classroomSocket(), kTeacher, kRoom,
            JoinToken(manager, service.Urls().httpBase(), kTeacher, kRoom))) {
        std::fprintf(stderr, "the teacher could not connect\n");
        return 1;
    }
    std::vector<std::unique_ptr<BenchClient>> clients;
    QStringList userIds;
    for (int i = 0; i < kClients; ++i) {
        const QString userId = QString::number(2105 + i); // guest01, guest02, ... in school s1
        const QString token = JoinToken(manager, service.Urls().httpBase(), userId, kRoom);
        clients.push_back(std::make_unique<BenchClient>(userId, current));
        userIds << userId;
        if (!OpenClassroomSocket(
                clients.back()->socket(), service.Urls().classroomSocket(), userId, kRoom, token)) {
            std::fprintf(stderr, "client %s could not connect\n", qPrintable(userId));
            return 1;
        }
    }
    if (!GrantWhiteboard(teacher, clients, userIds)) {
        std::fprintf(stderr, "not every client heard its whiteboard right\n");
        return 1;
    }
    std::printf("%d clients in room %s, %d messages each\n", kClients, qPrintable(kRoom),
        kMessagesPerClient);

    const int expected = kClients * kClients * kMessagesPerClient;
    bool ok = true;

    Run paced { QStringLiteral("paced"), {}, -1, 0, 0, 0 };
    current = &paced;
    int round = 0;
    QTimer pacer;
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        for (auto& client : clients)
            client->send(round);
        // Rounds 0 to 20 are sent, and the timer stops when the count reaches 21.
        if (++round == kMessagesPerClient)
            pacer.stop();
    });
    pacer.start(kPacedIntervalMs);
    waitForDeliveries(paced, expected);
    // The report stands on the left so that it is still printed when an earlier run has failed.
    ok = report(paced) && ok;

    Run burst { QStringLiteral("burst"), {}, -1, 0, 0, 0 };
    current = &burst;
    for (auto& client : clients)
        client->resetRun();
    // All 840 messages are handed over without processing events in between, so burst latencies
    // include the time spent queued.
    for (int seq = 0; seq < kMessagesPerClient; ++seq) {
        for (auto& client : clients)
            client->send(seq);
    }
    waitForDeliveries(burst, expected);
    ok = report(burst) && ok;

    // The clients go while the run they point at still exists; left to the end of main, they would
    // outlive it, since it was declared after them.
    clients.clear();
    std::printf("%s\n", ok ? "every message arrived, in order" : "MESSAGES LOST OR OUT OF ORDER");
    return ok ? 0 : 1;
}
