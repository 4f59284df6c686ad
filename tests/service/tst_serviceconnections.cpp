// Idle and stalled HTTP connections cannot starve the service's workers: each
// connection gets a worker of its own up to a cap, a stalled request is
// dropped after the read time-out, and connections beyond the cap are served
// as soon as a worker frees.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace nvclass::service;
using namespace nvclass::test;

namespace {

// The start of a request that never ends.
const QByteArray kStalledRequest = "GET /api/schools HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept:";

// A normal request may wait this long; behind a flood of 200 a starved one
// waited over 20 s.
constexpr int kPromptMs = 5000;

} // namespace

class TestServiceConnections : public QObject
{
    Q_OBJECT

private slots:
    void floodOfIdleAndStalledConnectionsLeavesRoomForOthers();
    void stalledRequestIsDroppedAfterTheReadTimeout();
    void connectionsBeyondTheCapAreServedWhenAWorkerFrees();

private:
    // Opens `count` connections that send `request` (nothing when empty).
    static bool flood(const ClassroomService& service, int count, const QByteArray& request,
        std::vector<std::unique_ptr<QTcpSocket>>& sockets);
    static HttpResult normalRequest(const ClassroomService& service, int timeoutMs);
};

bool TestServiceConnections::flood(const ClassroomService& service, int count,
    const QByteArray& request, std::vector<std::unique_ptr<QTcpSocket>>& sockets)
{
    const QUrl url(service.urls().httpBase());
    const size_t first = sockets.size();
    auto connected = std::make_shared<int>(0);
    for (int i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QObject::connect(
            sockets.back().get(), &QTcpSocket::connected, [connected] { ++*connected; });
        sockets.back()->connectToHost(url.host(), quint16(url.port()));
        if (!request.isEmpty())
            sockets.back()->write(request);
    }
    // Every connection is open and its request handed to the system (the
    // service may already have closed a stalled one).
    return QTest::qWaitFor(
        [&] {
            return *connected == count
                && std::all_of(sockets.begin() + long(first), sockets.end(),
                    [](const auto& socket) { return socket->bytesToWrite() == 0; });
        },
        10000);
}

HttpResult TestServiceConnections::normalRequest(const ClassroomService& service, int timeoutMs)
{
    HttpProbe http;
    return http.get(service.urls().http("/api/schools"), timeoutMs);
}

// 200 slow connections made the lobby's requests time out.
void TestServiceConnections::floodOfIdleAndStalledConnectionsLeavesRoomForOthers()
{
    ClassroomService service;
    QVERIFY(service.start());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QVERIFY(flood(service, 100, QByteArray(), sockets));
    QVERIFY(flood(service, 100, kStalledRequest, sockets));
    const HttpResult result = normalRequest(service, kPromptMs);
    QVERIFY(result.finished);
    QCOMPARE(result.status, 200);
}

void TestServiceConnections::stalledRequestIsDroppedAfterTheReadTimeout()
{
    ServiceSettings settings;
    settings.httpReadTimeoutMs = 300;
    ClassroomService service(settings);
    QVERIFY(service.start());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QVERIFY(flood(service, 1, kStalledRequest, sockets));
    // Far sooner than the default of 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(sockets.front()->state(), QAbstractSocket::UnconnectedState, 3000);
}

// With every worker held, a further connection waits to be accepted and is
// answered once a stalled one is dropped; stopping does not wait for it.
void TestServiceConnections::connectionsBeyondTheCapAreServedWhenAWorkerFrees()
{
    ServiceSettings settings;
    settings.maxHttpConnections = 2;
    settings.httpReadTimeoutMs = 300;
    auto service = std::make_unique<ClassroomService>(settings);
    QVERIFY(service->start());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QVERIFY(flood(*service, 3, kStalledRequest, sockets));
    const HttpResult result = normalRequest(*service, 10000);
    QVERIFY(result.finished);
    QCOMPARE(result.status, 200);

    QVERIFY(flood(*service, 3, kStalledRequest, sockets));
    service.reset();
}

NVCLASS_TEST_MAIN_CORE(TestServiceConnections)
#include "tst_serviceconnections.moc"
