#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QWebSocket>

namespace nvclass::service {

class ReplyRules;
class RequestLog;

// One WebSocket of a client, classroom or echo. Reads frames the way the
// client writes them (several JSON messages joined by "\r\n") and sends
// through the reply rules, so tests can delay or drop what the service says.
// A client that leaves more than `maxQueuedBytes` unread is dropped.
// Lives on the service's Qt thread.
class ClientConnection : public QObject
{
    Q_OBJECT

public:
    ClientConnection(QWebSocket* socket, const QString& channel, qint64 maxQueuedBytes,
        const ReplyRules& rules, RequestLog& log, QObject* parent);
    ~ClientConnection() override;

    void setIdentity(const QString& userId, const QString& roomId, const QString& userName);
    QString userId() const { return m_userId; }
    QString roomId() const { return m_roomId; }
    QString userName() const { return m_userName; }
    QString describe() const;

    void send(const QJsonObject& message);
    // Sends text as it is (tests inject frames the service would never write).
    void sendText(const QString& text, int type);
    void close(QWebSocketProtocol::CloseCode code, const QString& reason);
    void abort();

signals:
    void messageReceived(const QJsonObject& message);
    void disconnected();

private:
    void onTextMessage(const QString& frame);
    void readPart(const QString& part);
    void onDisconnected();
    void write(const QString& text);
    void dropUnread(qint64 queuedBytes);

    QPointer<QWebSocket> m_socket;
    QString m_channel;
    const qint64 m_maxQueuedBytes;
    bool m_dropping = false;
    const ReplyRules& m_rules;
    RequestLog& m_log;
    QString m_userId;
    QString m_roomId;
    QString m_userName;
};

} // namespace nvclass::service
