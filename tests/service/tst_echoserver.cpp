// The echo WebSocket of the network test: probes come back with their
// location and time stamp, after the configured delay.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QDateTime>
#include <QElapsedTimer>

using namespace nvclass::service;
using namespace nvclass::test;

// Sends type 97 probes to the service's echo socket and checks what comes back and how soon. One
// service and one connection serve all tests, so the echo delay, the reply rules and the request
// log are shared state that a test has to set or clear for itself. Echoes are matched by their
// location text, which differs between the probes that must be told apart.
class TestEchoServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void probeComesBackAfterTheDelay_data();
    void probeComesBackAfterTheDelay();
    void delaySetOverTheControlApi();
    void droppedProbeIsNeverAnswered();

private:
    QJsonObject probe(const QString& location) const;

    std::unique_ptr<ClassroomService> m_service;
    SocketProbe m_echo;
};

void TestEchoServer::initTestCase()
{
    m_service = std::make_unique<ClassroomService>(testSettings());
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
    QVERIFY(m_echo.open(QUrl(m_service->urls().echoSocket())));
}

// As the client's network test writes it.
QJsonObject TestEchoServer::probe(const QString& location) const
{
    // The time stamp is a whole number of milliseconds well within what a double holds exactly, so
    // the test can compare the echoed value for equality.
    return { { "type", 97 }, { "source", "2102" }, { "dest", "2102" },
        { "data",
            QJsonObject { { "userId", "2102" }, { "ip", "" }, { "location", location },
                { "timestamp", double(QDateTime::currentMSecsSinceEpoch()) } } } };
}

void TestEchoServer::probeComesBackAfterTheDelay_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("at once") << 0;
    // As the last row, this leaves a delay of 1100 ms behind; the next test sets its own.
    QTest::newRow("slower than the 999 ms threshold") << 1100;
}

void TestEchoServer::probeComesBackAfterTheDelay()
{
    QFETCH(int, delayMs);
    m_service->setEchoDelay(delayMs);
    const QJsonObject sent = probe("127.0.0.1:1234");
    QElapsedTimer timer;
    // Started before the send, so the measured time covers the whole delay and cannot come out
    // shorter than it.
    timer.start();
    m_echo.send(sent);
    // The wait grows with the delay: 5000 for the first row, 6100 for the second.
    const QJsonObject echo = m_echo.take(97, delayMs + 5000);
    QVERIFY(timer.elapsed() >= delayMs);
    QCOMPARE(echo.value("data").toObject().value("location"),
        sent.value("data").toObject().value("location"));
    QCOMPARE(echo.value("data").toObject().value("timestamp"),
        sent.value("data").toObject().value("timestamp"));
}

void TestEchoServer::delaySetOverTheControlApi()
{
    HttpProbe http;
    QCOMPARE(http.postJson(m_service->urls().http("/_control/echo-delay"), { { "delayMs", 300 } })
                 .status,
        200);
    QElapsedTimer timer;
    timer.start();
    m_echo.send(probe("x"));
    QVERIFY(!m_echo.take(97).isEmpty());
    QVERIFY(timer.elapsed() >= 300);
    // The delay outlives the test, so it is put back for the one that follows.
    m_service->setEchoDelay(0);
}

// The first probe is dropped; the second is answered, and only it.
void TestEchoServer::droppedProbeIsNeverAnswered()
{
    // Earlier probes may be in the log; clearing it lets a size of 1 stand for the probe sent
    // next.
    m_service->requestLog().clear();
    m_service->replyRules().setDrop(97);
    m_echo.send(probe("dropped"));
    // The rule must stay until the service has logged the probe. If it were lifted right after the
    // send, the probe could arrive with no rule in place and be answered.
    QTRY_COMPARE(m_service->requestLog().entries().size(), 1);
    m_service->replyRules().clear();
    m_echo.send(probe("answered"));
    // Had the first been answered, its echo would have come first.
    QCOMPARE(m_echo.take(97).value("data").toObject().value("location").toString(),
        QStringLiteral("answered"));
}

NVCLASS_TEST_MAIN_CORE(TestEchoServer)
#include "tst_echoserver.moc"
