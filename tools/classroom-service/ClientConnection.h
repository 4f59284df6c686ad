#pragma once

#include "Outbox.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QWebSocket>

#include <functional>

namespace nvclass::service {

class ReplyRules;
class RequestLog;
struct ServiceSettings;

// One WebSocket of a client, classroom or echo. Reads frames the way the
// client writes them (several JSON messages joined by "\r\n") and sends
// through the reply rules, so tests can delay or drop what the service says.
// What it sends waits in an outbox, a queue per sender taken in turn, and
// goes to the socket a window at a time (`socketWindowBytes`), so that one
// sender's backlog does not hold up the others' messages. A client that
// leaves more than `maxQueuedBytesPerClient` unread, or more than
// `maxQueuedBytesPerSender` of one participant's, is dropped.
// Lives on the service's Qt thread.
class ClientConnection : public QObject
{
    Q_OBJECT

public:
    ClientConnection(QWebSocket* socket, const QString& channel, const ServiceSettings& settings,
        const ReplyRules& rules, RequestLog& log, QObject* parent);
    ~ClientConnection() override;

    void setIdentity(const QString& userId, const QString& roomId, const QString& userName);
    // Asked before each message is parsed, with its size in UTF-8: false
    // drops it unread (it is still logged).
    void setAdmission(std::function<bool(qint64 bytes)> admission);
    QString userId() const { return m_userId; }
    QString roomId() const { return m_roomId; }
    QString userName() const { return m_userName; }
    QString describe() const;

    // Queues the message behind what its "source" sent this client before.
    void send(const QJsonObject& message);
    // Sends text as it is, as from `sender` (tests inject frames the service
    // would never write).
    void sendText(const QString& text, int type, const QString& sender);
    void close(QWebSocketProtocol::CloseCode code, const QString& reason);
    void abort();

signals:
    // `bytes`: the message's size as it came, in UTF-8.
    void messageReceived(const QJsonObject& message, qint64 bytes);
    void disconnected();

private:
    void onTextMessage(const QString& frame);
    void readPart(const QString& part);
    void onDisconnected();
    void write(const QString& text, const QString& sender);
    // Hands the socket the outbox's next messages while it holds less than
    // a window.
    void pump();
    void dropUnread(const QString& what);

    QPointer<QWebSocket> m_socket;
    QString m_channel;
    const qint64 m_windowBytes;
    const qint64 m_maxQueuedBytes;
    const qint64 m_maxQueuedBytesPerSender;
    Outbox m_outbox;
    std::function<bool(qint64)> m_admission;
    bool m_dropping = false;
    const ReplyRules& m_rules;
    RequestLog& m_log;
    QString m_userId;
    QString m_roomId;
    QString m_userName;
};

} // namespace nvclass::service
