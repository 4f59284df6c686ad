/*
 * Runs a real WebSockClient against small servers on the loopback address and judges it by its
 * signals, its flags and what the server saw. FrameServer plays the service: it counts
 * connections, keeps the latest socket for sending and dropping, and collects the text it
 * receives. It lives on the test's own thread, so it accepts and reads only while a test waits on
 * a spy or a QTRY macro. Several tests set delays in the shared Timings object before they make
 * the client, and init resets them.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "HandshakeRefusal.h"
#include "core/NoticeCodes.h"
#include "core/Timings.h"
#include "core/WebSockClient.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <QTcpServer>
#include <QTimer>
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
        // Port 0 lets the system pick a free port, so tests do not collide on a fixed one; url()
        // reads back the port it got.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* socket = m_server.nextPendingConnection();
            socket->setParent(this); // the caller owns it
            // Counted before the closeAtOnce branch, so connections that are closed straight away
            // count too; the storm guard test relies on that.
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
    // Needs an open connection: current is null until the server has taken the socket, which the
    // client's Connected signal does not prove, hence the QTRY_VERIFY(server.current) before sends
    // and drops.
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

// The probe stops listening when it is destroyed on return, which leaves a port that refuses
// connections or that the caller can listen on itself.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString closedPortUrl()
{
    return QStringLiteral("ws://127.0.0.1:%1/ws").arg(freePort());
}

} // namespace

// The classroom channel's transport: frames, bad input, losing and
// re-opening the connection, the storm guard and send failures.
class TestWebSockClient : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test and each data row, so the timings one test shortens do
    // not reach the next.
    void init() { Timings::Instance().Reset(); }

    // The types column holds what MessageReceived must report for the frame, in order; the marker
    // of type 65 that the test sends afterwards is not listed.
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
        // Only "\r\n" splits a frame; a carriage return alone is white space.
        QTest::newRow("a carriage return alone") << R"({"type":129,"data":{}})"
                                                    "\r\r\n"
                                                    R"({"type":161})"
                                                    "\r"
                                                 << QList<int> { 129, 161 };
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
        // Rows that expect no message give nothing to wait for, so the marker's arrival ends the
        // wait. A WebSocket connection keeps order, so whatever the frame gave is recorded by
        // then.
        QTRY_VERIFY(!messages.isEmpty() && messages.last().first().toInt() == 65);
        QList<int> seen;
        for (int i = 0; i < messages.size() - 1; ++i)
            seen << messages[i].first().toInt();
        QCOMPARE(seen, types);
    }

    // A message over the cap is refused as its size shows, never handed on,
    // and its connection is renewed like any lost one; the client says why.
    void aMessageOverTheCapIsRefused()
    {
        FrameServer server;
        WebSockClient client(server.url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        QTRY_VERIFY(server.current);
        QSignalSpy messages(&client, &WebSockClient::MessageReceived);
        QSignalSpy lost(&client, &WebSockClient::ConnectionLost);
        nvclass::test::LogCapture log;
        // One frame whose header alone tells its size.
        const qint64 size = qint64(WebSockClient::kMaxIncomingMessageBytes) + 1;
        // Qt would otherwise split a message this long into smaller frames, and none of their
        // headers would show a size over the cap. With this the first header announces 50331649
        // bytes, one more than the cap.
        server.current->setOutgoingFrameSize(quint64(size));
        // The prefix adds 16 characters and the suffix 2, so the text comes to 50331655, all ASCII
        // and so the same number of bytes in UTF-8.
        QString huge(int(size) - 12, QLatin1Char('x'));
        huge.prepend(QStringLiteral("{\"type\":96,\"x\":\""));
        huge.append(QStringLiteral("\"}"));
        server.send(huge);
        huge.clear();
        QVERIFY(lost.wait(10000));
        QVERIFY(log.contains(QStringLiteral("a message over the cap of 50331648 bytes was refused")));
        QVERIFY(messages.isEmpty());
        QVERIFY(connected.wait(5000)); // renewed
    }

    void aLostConnectionIsRenewedThenReopened()
    {
        FrameServer server;
        WebSockClient client(server.url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        bool renewed = false;
        // The slot runs inside the client's emit, as both live on one thread, so the new address
        // is set before the client goes on to reopen.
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

    // The time a lost connection is renewed for ends with the renewal: a
    // channel back after a blip is not given up on once that time is over.
    void aRenewedConnectionIsNotGivenUpLater()
    {
        // Set before the client is made, and used again below to recognise the timer: it is looked
        // up among the client's child timers by this interval, so no other timer running then may
        // use 300 ms.
        Timings::Instance().reconnectLimitMs = 300;
        FrameServer server;
        WebSockClient client(server.url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        QSignalSpy notices(&client, &WebSockClient::ShowNotice);
        QTRY_VERIFY(server.current);
        server.drop();
        QVERIFY(connected.wait(5000));
        const QList<QTimer*> timers = client.findChildren<QTimer*>();
        for (const QTimer* timer : timers) {
            QVERIFY2(!(timer->isActive() && timer->interval() == 300),
                "the renewal's time limit still runs on the renewed connection");
        }
        // However late a starved machine would fire it, it must never fire.
        QTest::qWait(900);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(server.connections, 2);
        QVERIFY(!(client.ConnectFlags() & WebSockClient::FlagClosedByUs));
    }

    void aServerThatClosesAtOnceTripsTheStormGuard()
    {
        FrameServer server;
        server.closeAtOnce = true;
        WebSockClient client(server.url());
        QSignalSpy notices(&client, &WebSockClient::ShowNotice);
        QSignalSpy lost(&client, &WebSockClient::ConnectionLost);
        QVERIFY(notices.wait(5000));
        QCOMPARE(notices.first().first().toInt(), int(NoticeConnectionBroken));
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
        // Pauses of 50 ms or more lie outside the 20 ms storm window, so the 600 ms limit is what
        // ends the attempts.
        Timings::Instance().reopenBackoffMs = 50;
        Timings::Instance().reconnectLimitMs = 600;
        Timings::Instance().stormWindowMs = 20; // the pauses keep these openings apart
        // On the heap so that it can go away in mid-test, which both drops the connection and
        // closes the port to further openings.
        auto* server = new FrameServer;
        WebSockClient client(server->url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        QSignalSpy notices(&client, &WebSockClient::ShowNotice);
        QSignalSpy rejoins(&client, &WebSockClient::RejoinNeeded);
        QElapsedTimer lost;
        lost.start();
        delete server; // the service goes away
        QVERIFY(notices.wait(5000));
        QCOMPARE(notices.first().first().toInt(), int(NoticeConnectionBroken));
        // The storm guard gives the same notice code, so the time spent is what tells the two
        // apart; 500 instead of 600 leaves room for inexact timers.
        QVERIFY(lost.elapsed() >= 500); // not before the time was spent
        QVERIFY(rejoins.size() > 2);
        QVERIFY(client.ConnectFlags() & WebSockClient::FlagClosedByUs); // for good
    }

    // A join that fails is tried again after pauses that double up to their
    // ceiling; the channel opens only after a join succeeded, on the
    // address that join gave.
    void aLostConnectionIsRenewedWithGrowingPauses()
    {
        Timings::Instance().reopenBackoffMs = 100;
        Timings::Instance().reopenBackoffMaxMs = 400;
        FrameServer server;
        WebSockClient client(server.url());
        QSignalSpy connected(&client, &WebSockClient::Connected);
        QVERIFY(connected.wait(5000));
        QElapsedTimer clock;
        QList<qint64> attempts;
        // The client reads the answer through the pointer once the signal returns, so the slot
        // must run directly and set it on each call: false four times, then true on the fifth.
        connect(&client, &WebSockClient::RejoinNeeded, this, [&](bool* joined) {
            attempts << clock.elapsed();
            *joined = attempts.size() == 5;
            if (*joined)
                client.SetUrl(QUrl(server.url().toString() + QStringLiteral("?token=fifth")));
        });
        QTRY_VERIFY(server.current);
        clock.start();
        server.drop();
        QVERIFY(connected.wait(10000));
        QCOMPARE(attempts.size(), 5);
        QCOMPARE(server.connections, 2); // no opening while the join failed
        const QList<qint64> pauses { 100, 200, 400, 400 };
        // Attempts fall at about 0, 100, 300, 700 and 1100 ms; doubling would make the last pause
        // 800, which the ceiling holds at 400. Only lower bounds are checked here, since a busy
        // machine can lengthen a pause. A tenth is allowed for timers that fire early, so a pause
        // of 400 passes from 360.
        for (int i = 0; i < pauses.size(); ++i)
            QVERIFY2(attempts[i + 1] - attempts[i] >= pauses[i] * 9 / 10,
                qPrintable(
                    QStringLiteral("pause %1: %2 ms").arg(i).arg(attempts[i + 1] - attempts[i])));
        QVERIFY(attempts.first() < 100); // the first renewal at once
        QVERIFY(client.Url().toString().endsWith(QStringLiteral("token=fifth")));
    }

    // A service that answers the upgrade with an HTTP error and keeps the
    // connection open must not hold the opening until it drops it.
    void aRefusedHandshakeEndsTheOpeningAtOnce()
    {
        const quint16 port = freePort();
        nvclass::service::HandshakeRefusal refusal(403);
        QVERIFY(refusal.listen(QHostAddress::LocalHost, port));
        WebSockClient client { QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)) };
        QSignalSpy failed(&client, &WebSockClient::OpenFailed);
        // The short wait is the check itself: an opening that held on until the service dropped
        // the connection could run past it.
        QVERIFY(failed.wait(3000));
        QVERIFY(!client.IsConnected());
    }

    void sendFailuresTellTheUserOncePerPeriod()
    {
        Timings::Instance().sendErrorNoticeMs = 400;
        WebSockClient client { QUrl(closedPortUrl()) };
        QSignalSpy failed(&client, &WebSockClient::OpenFailed);
        QVERIFY(failed.wait(5000));
        // Made only after the failed opening, so that just the notices caused by sends are
        // counted.
        QSignalSpy notices(&client, &WebSockClient::ShowNotice);
        QCOMPARE(client.onTextMessageSend(QStringLiteral("{\"type\":385}")), 0);
        // Falls within the 400 ms period that the first failure began, so it returns 0 again but
        // gives no second notice.
        QCOMPARE(client.onTextMessageSend(QStringLiteral("{\"type\":385}")), 0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toInt(), int(NoticeSendFailed));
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
        // Shows that the channel works before logging out; otherwise the silence checked below
        // would prove nothing.
        QVERIFY(client.onTextMessageSend(QStringLiteral(R"({"type":130})")) > 0);
        QTRY_COMPARE(server.received, QStringList { R"({"type":130})" });
        client.SetLoggedOut(true);
        QCOMPARE(client.onTextMessageSend(QStringLiteral(R"({"type":385})")), 0);
        QSignalSpy messages(&client, &WebSockClient::MessageReceived);
        QSignalSpy lost(&client, &WebSockClient::ConnectionLost);
        server.send(QStringLiteral(R"({"type":96})"));
        server.drop();
        // The frame was sent ahead of the close on the same connection, so once the client is
        // disconnected the frame has reached it, and an empty messages means it was withheld, not
        // still on its way.
        QTRY_COMPARE(client.IsConnected(), false);
        QVERIFY(messages.isEmpty());
        QVERIFY(lost.isEmpty());
        // Still only the message from before the logout: the later send was stopped in the client
        // rather than delivered late.
        QCOMPARE(server.received.size(), 1);
    }
};

NVCLASS_TEST_MAIN_CORE(TestWebSockClient)
#include "tst_websockclient.moc"
