#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <QWebSocket>

// The transport of the classroom channel: one WebSocket per lesson (and one
// short-lived socket per address the network test probes). It opens when it
// is made, splits every incoming text frame on "\r\n" into messages, checks
// each is a JSON object with a numeric "type", and hands it on; it sends
// text messages, and it watches the connection:
//
// - an opening that fails (refused, unreachable, handshake answered with an
//   error) ends at once: the first one is reported (OpenFailed);
// - an established connection that drops is announced (ConnectionLost) and
//   renewed: before each re-opening the owner renews its join
//   (RejoinNeeded); while the join or the re-opening fails, both are tried
//   again after pauses that double up to a ceiling, for a bounded time, then
//   the connection closes for good and the user is told (notice 512);
// - three openings within two seconds trip the storm guard: the socket
//   closes for good and the user is told (notice 512);
// - a failed send tells the user at most every 30 seconds (notice 1025) and
//   re-opens a connection that was established.
//
// Threads: lives on the "Profile Manager" thread with its owner; every
// signal is delivered directly, in frame order.
class WebSockClient : public QObject
{
    Q_OBJECT

public:
    enum ConnectFlag
    {
        FlagOpening = 1,
        FlagConnected = 2,
        FlagClosedByUs = 4,
        FlagReopening = 8,
        FlagProbe = 16,
    };

    // The largest message (or frame) taken from the service: above the
    // largest one it sends, the whole history of a room's boards (kept to
    // 32 MiB of JSON), with room to spare. A bigger one is refused as soon
    // as its size shows, before it is read whole: the connection closes
    // (1009) and is renewed like any lost one.
    static constexpr quint64 kMaxIncomingMessageBytes = 48 * 1024 * 1024;

    explicit WebSockClient(const QUrl& url, QObject* parent = nullptr);
    ~WebSockClient() override;

    // Closes for good: nothing re-opens after it.
    void DisConnect();
    // The storm guard's test: true when too many recent openings.
    bool JudgeConnectStatus() const;
    // Returns what the socket accepted, so callers can tell a message that
    // went nowhere (0: not connected) from one that was sent.
    int onTextMessageSend(const QString& message);
    // Splits one incoming text frame and hands on each message in it.
    void ProcessFrame(const QString& frame);

    void SetUrl(const QUrl& url) { m_url = url; }
    QUrl Url() const { return m_url; }
    // While logged out, incoming frames are dropped, nothing is sent and
    // nothing re-opens.
    void SetLoggedOut(bool loggedOut) { m_bLoggedOut = loggedOut; }
    void MarkProbe() { m_socketConnectFlag |= FlagProbe; }
    bool IsProbe() const { return m_socketConnectFlag & FlagProbe; }
    int ConnectFlags() const { return m_socketConnectFlag; }
    bool IsConnected() const { return m_webSocket.state() == QAbstractSocket::ConnectedState; }

signals:
    void Connected();
    // The socket was made, and it connected. Nothing emits them: Connected()
    // is what the owner hears.
    void Created();
    void WebsocketConnected();
    // The established connection dropped; renewing it begins.
    void ConnectionLost();
    // Before each re-opening of a lost connection. The owner renews its join
    // here (connect directly: the renewal may wait for the service), gives
    // the renewed address to SetUrl and reports a failed renewal by setting
    // `*joined` to false (it starts true); then the renewal is tried again
    // after the next pause instead of opening with an outdated address.
    void RejoinNeeded(bool* joined);
    // The first opening failed: the socket never connected.
    void OpenFailed();
    // One incoming message, already parsed: the whole envelope.
    void MessageReceived(int type, const QJsonObject& message);
    void ShowNotice(int code);

private slots:
    void onConnected();
    void OnDisConnect();
    void OnSocketError(QAbstractSocket::SocketError error);

private:
    void onCreated();
    void OnSendError();
    void HandlePart(const QByteArray& part);
    void BeginReconnect();
    void Reconnect();
    void ScheduleReconnect();
    void Reopen();
    void GiveUp();

    QWebSocket m_webSocket;
    int m_socketConnectFlag = 0;
    QVector<qint64> m_openings; // monotonic ms of recent openings
    QElapsedTimer m_clock;
    qint64 m_dwLastSocketErrorMs = -1;
    QUrl m_url;
    bool m_bLoggedOut = false;
    bool m_bEverConnected = false;
    int m_dwReconnectAttempts = 0; // failed renewals of the lost connection
    QTimer m_reopenTimer; // the pause before the next renewal
    QTimer m_reconnectLimitTimer; // the time a lost connection is renewed for
};
