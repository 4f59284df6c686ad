#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <functional>

// One session with a Janus media server over its WebSocket API: requests
// with their transactions, plugin handles, trickled candidates and the
// keep-alive. Every request carries the session token the service handed
// out. A request completes on the reply that answers it (an event may come
// before the server's acknowledgement); unsolicited plugin events and the
// server's hang-ups of connections are signalled. GUI thread.
class JanusSession : public QObject
{
    Q_OBJECT

public:
    // Gets the whole reply: "success", "event" or "error".
    using Reply = std::function<void(const QJsonObject& reply)>;

    explicit JanusSession(QObject* parent = nullptr);
    ~JanusSession() override;

    // Connects and creates a session; Opened() or Failed() follows.
    void Open(const QUrl& url, const QString& token);
    // Destroys the session and disconnects; nothing is signalled after.
    void Close();
    bool IsOpen() const { return m_dwSession != 0; }
    void SetKeepAliveInterval(int ms);

    // A new handle on the VideoRoom plugin; HandleOf() the reply.
    void Attach(Reply done);
    void Detach(qint64 handle);
    // A message to the plugin behind `handle`, with an SDP when `jsep` is
    // not empty.
    void Message(qint64 handle, const QJsonObject& body, const QJsonObject& jsep, Reply done);
    // One of the own ICE candidates; an empty one says there are no more.
    void Trickle(qint64 handle, int mlineIndex, const QString& candidate);

    // 0 for a reply that reports success, else the server's or the
    // plugin's error code.
    static int ErrorCode(const QJsonObject& reply);
    static QString ErrorText(const QJsonObject& reply);
    // The plugin's part of an event.
    static QJsonObject PluginData(const QJsonObject& reply);
    // The handle an attach made; 0 when none.
    static qint64 HandleOf(const QJsonObject& reply);

signals:
    void Opened();
    // The session could not be made, or was lost.
    void Failed(int code, const QString& reason);
    void PluginEvent(qint64 handle, const QJsonObject& data, const QJsonObject& jsep);
    // The server closed the connection on `handle` (its ICE or DTLS failed,
    // or it closed it itself); `reason` is its own, as plain text of a
    // bounded length.
    void HungUp(qint64 handle, const QString& reason);

private:
    void Request(QJsonObject request, Reply done);
    void OnConnected();
    void OnText(const QString& text);
    void OnDisconnected();
    void Fail(int code, const QString& reason);

    QWebSocket m_socket;
    QTimer m_keepAlive;
    QString m_strToken;
    qint64 m_dwSession = 0; // 0 until created and after Close()
    quint64 m_dwNextTransaction = 0;
    QHash<QString, Reply> m_mapPending; // transaction -> its completion
    bool m_bClosing = false;
};
