#include "TestEnv.h"

#include "core/Timings.h"
#include "core/WebSockClient.h"

#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// A WebSocket server in the test that can send frames, close, and close
// every connection as soon as it opens.
class FrameServer : public QObject
{
public:
    FrameServer()
        : m_server(QStringLiteral("test"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* socket = m_server.nextPendingConnection();
            socket->setParent(this); // the caller owns it
            ++connections;
            if (closeAtOnce) {
                socket->close();
                socket->deleteLater();
                return;
            }
            current = socket;
            connect(socket, &QWebSocket::textMessageReceived, this,
                [this](const QString& text) { received << text; });
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server.serverPort()));
    }
    void send(const QString& frame) { current->sendTextMessage(frame); }
    void drop()
    {
        current->close();
        current = nullptr;
    }

    QWebSocket* current = nullptr;
    QStringList received;
    int connections = 0;
    bool closeAtOnce = false;

private:
    QWebSocketServer m_server;
};

QString closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("ws://127.0.0.1:%1/ws").arg(port);
}

} // namespace

// The classroom channel's transport: frames, bad input, losing and
// re-opening the connection, the storm guard and send failures.
class TestWebSockClient : public QObject
{
    Q_OBJECT

private slots:
    void init() { Timings::Instance().Reset(); }

    void framesAreSplitAndBadPartsDropped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("two messages and a trailing separator") << R"({"type":129,"data":{}})"
                                                                  "\r\n"
                                                                  R"({"type":161,"data":{}})"
                                                                  "\r\n"
                                                               << QList<int> { 129, 161 };
        QTest::newRow("short part skipped") << "{}\r\n"
                                               R"({"type":288})"
                                            << QList<int> { 288 };
        QTest::newRow("array is not a message") << R"([1,2,3])"
                                                   "\r\n"
                                                   R"({"type":96})"
                                                << QList<int> { 96 };
        QTest::newRow("type as a string is skipped") << R"({"type":"96"})" << QList<int> {};
        QTest::newRow("no type") << R"({"data":{"x":1}})" << QList<int> {};
        QTest::newRow("not JSON, then a message") << "hello world\r\n"
                                                     R"({"type":999})"
                                                  << QList<int> { 999 };
        QTest::newRow("truncated JSON") << R"({"type":129,"data":{"userId":)" << QList<int> {};
    }

    void framesAreSplitAndBadPartsDropped()
    {
        QFETCH(QString, frame);
        QFETCH(QList<int>, types);
        FrameServer server;
        WebSockClient client(server.url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        QTRY_VERIFY(server.current);
        QSignalSpy messages(&client, &WebSockClient::MessageReceived);
        server.send(frame);
        server.send(QStringLiteral(R"({"type":65})")); // a marker: everything before it arrived
        QTRY_VERIFY(!messages.isEmpty() && messages.last().first().toInt() == 65);
        QList<int> seen;
        for (int i = 0; i < messages.size() - 1; ++i)
            seen << messages[i].first().toInt();
        QCOMPARE(seen, types);
    }

    void aLostConnectionIsRenewedThenReopened()
    {
        FrameServer server;
        WebSockClient client(server.url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        bool renewed = false;
        connect(&client, &WebSockClient::ConnectionLost, this, [&] {
            renewed = true;
            // The owner renews the join here and may change the address.
            client.SetUrl(QUrl(server.url().toString() + QStringLiteral("?token=fresh")));
        });
        QTRY_VERIFY(server.current);
        server.drop();
        QVERIFY(connected.wait(5000));
        QVERIFY(renewed);
        QCOMPARE(server.connections, 2);
        QVERIFY(client.Url().toString().endsWith(QStringLiteral("token=fresh")));
    }

    void aServerThatClosesAtOnceTripsTheStormGuard()
    {
        FrameServer server;
        server.closeAtOnce = true;
        WebSockClient client(server.url());
        QSignalSpy notices(&client, &WebSockClient::ShowNotice);
        QSignalSpy lost(&client, &WebSockClient::ConnectionLost);
        QVERIFY(notices.wait(5000));
        QCOMPARE(notices.first().first().toInt(), int(WebSockClient::NoticeConnectionBroken));
        const int connections = server.connections;
        QCOMPARE(connections, 3); // created, then two re-openings; the third is refused
        QTest::qWait(300);
        QCOMPARE(server.connections, connections); // closed for good
        QVERIFY(client.ConnectFlags() & WebSockClient::FlagClosedByUs);
    }

    void aFirstOpeningThatFailsIsReported()
    {
        WebSockClient client { QUrl(closedPortUrl()) };
        QSignalSpy failed(&client, &WebSockClient::OpenFailed);
        QVERIFY(failed.wait(5000));
    }

    void aReopeningThatFailsIsRetriedThenReported()
    {
        Timings::Instance().reopenBackoffMs = 50;
        Timings::Instance().reopenAttempts = 2;
        auto* server = new FrameServer;
        WebSockClient client(server->url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        QSignalSpy notices(&client, &WebSockClient::ShowNotice);
        delete server; // the service goes away
        QVERIFY(notices.wait(5000));
        QCOMPARE(notices.first().first().toInt(), int(WebSockClient::NoticeConnectionBroken));
    }

    void sendFailuresTellTheUserOncePerPeriod()
    {
        Timings::Instance().sendErrorNoticeMs = 400;
        WebSockClient client { QUrl(closedPortUrl()) };
        QSignalSpy failed(&client, &WebSockClient::OpenFailed);
        QVERIFY(failed.wait(5000));
        QSignalSpy notices(&client, &WebSockClient::ShowNotice);
        QCOMPARE(client.onTextMessageSend(QStringLiteral("{\"type\":385}")), 0);
        QCOMPARE(client.onTextMessageSend(QStringLiteral("{\"type\":385}")), 0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toInt(), int(WebSockClient::NoticeSendFailed));
        QTest::qWait(450);
        client.onTextMessageSend(QStringLiteral("{\"type\":385}"));
        QCOMPARE(notices.size(), 2);
    }

    void loggedOutSendsAndTakesNothing()
    {
        FrameServer server;
        WebSockClient client(server.url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        QTRY_VERIFY(server.current);
        QVERIFY(client.onTextMessageSend(QStringLiteral(R"({"type":130})")) > 0);
        QTRY_COMPARE(server.received, QStringList { R"({"type":130})" });
        client.SetLoggedOut(true);
        QCOMPARE(client.onTextMessageSend(QStringLiteral(R"({"type":385})")), 0);
        QSignalSpy messages(&client, &WebSockClient::MessageReceived);
        QSignalSpy lost(&client, &WebSockClient::ConnectionLost);
        server.send(QStringLiteral(R"({"type":96})"));
        server.drop();
        QTRY_COMPARE(client.IsConnected(), false);
        QVERIFY(messages.isEmpty());
        QVERIFY(lost.isEmpty());
        QCOMPARE(server.received.size(), 1);
    }
};

NVCLASS_TEST_MAIN_CORE(TestWebSockClient)
#include "tst_websockclient.moc"
