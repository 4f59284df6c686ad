#include "ClientConnection.h"

#include "Envelope.h"
#include "Redaction.h"
#include "ReplyRules.h"
#include "RequestLog.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcSocket, "nvclass.service.socket")

namespace {

// The client skips parts shorter than this (the empty tail of a frame that
// ends in "\r\n" among them); the service reads frames the same way.
constexpr int kShortestMessage = 5;

} // namespace

ClientConnection::ClientConnection(QWebSocket* socket, const QString& channel,
    qint64 maxQueuedBytes, const ReplyRules& rules, RequestLog& log, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_channel(channel)
    , m_maxQueuedBytes(maxQueuedBytes)
    , m_rules(rules)
    , m_log(log)
{
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this, &ClientConnection::onTextMessage);
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this] {
        qCWarning(lcSocket).noquote() << describe() << "sent a binary message; ignored";
    });
    connect(socket, &QWebSocket::disconnected, this, &ClientConnection::onDisconnected);
}

ClientConnection::~ClientConnection() = default;

void ClientConnection::setIdentity(
    const QString& userId, const QString& roomId, const QString& userName)
{
    m_userId = userId;
    m_roomId = roomId;
    m_userName = userName;
}

QString ClientConnection::describe() const
{
    if (m_userId.isEmpty())
        return QStringLiteral("%1 connection").arg(m_channel);
    return QStringLiteral("%1 connection of user %2 in room %3").arg(m_channel, m_userId, m_roomId);
}

void ClientConnection::send(const QJsonObject& message)
{
    sendText(Envelope::text(message), Envelope::type(message));
}

void ClientConnection::sendText(const QString& text, int type)
{
    const ReplyRules::Decision decision = m_rules.decide(type);
    if (decision.drop) {
        qCInfo(lcSocket).noquote() << "dropping type" << type << "to" << describe();
        return;
    }
    if (decision.delayMs > 0) {
        QTimer::singleShot(decision.delayMs, this, [this, text] { write(text); });
        return;
    }
    write(text);
}

void ClientConnection::write(const QString& text)
{
    if (!m_socket || m_dropping)
        return;
    m_socket->sendTextMessage(text);
    if (m_socket->bytesToWrite() <= m_maxQueuedBytes)
        return;
    // A burst relayed in one go is not yet written out: hand the system what
    // it takes before judging the client.
    m_socket->flush();
    if (m_socket->bytesToWrite() > m_maxQueuedBytes)
        dropUnread(m_socket->bytesToWrite());
}

// Whatever is sent to a client that does not read stays in the service's
// memory. The socket goes later: this may run inside a loop over the room.
void ClientConnection::dropUnread(qint64 queuedBytes)
{
    qCWarning(lcSocket).noquote() << describe() << "leaves" << queuedBytes
                                  << "bytes unread, more than" << m_maxQueuedBytes
                                  << "; dropping it";
    m_dropping = true;
    QMetaObject::invokeMethod(this, &ClientConnection::abort, Qt::QueuedConnection);
}

void ClientConnection::close(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    if (m_socket)
        m_socket->close(code, reason);
}

void ClientConnection::abort()
{
    if (m_socket)
        m_socket->abort();
}

void ClientConnection::onTextMessage(const QString& frame)
{
    const QStringList parts = frame.split(QStringLiteral("\r\n"));
    for (const QString& part : parts) {
        if (part.size() >= kShortestMessage)
            readPart(part);
    }
}

void ClientConnection::readPart(const QString& part)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(part.toUtf8(), &error);
    LoggedRequest entry;
    entry.channel = m_channel;
    entry.userId = m_userId;
    entry.roomId = m_roomId;
    entry.body = part.toUtf8();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        m_log.append(entry);
        qCWarning(lcSocket).noquote()
            << describe() << "sent a part that is not a JSON object:" << error.errorString()
            << Redaction::body(part.left(200).toUtf8(), QString());
        return;
    }
    const QJsonObject message = document.object();
    entry.messageType = Envelope::type(message);
    m_log.append(entry);
    if (!message.value(QStringLiteral("type")).isDouble()) {
        qCWarning(lcSocket).noquote()
            << describe() << "sent a message without a numeric type:" << part.left(200);
        return;
    }
    emit messageReceived(message);
}

void ClientConnection::onDisconnected()
{
    if (m_socket) {
        qCInfo(lcSocket).noquote()
            << describe() << "closed, code" << m_socket->closeCode() << m_socket->closeReason();
    }
    emit disconnected();
}

} // namespace nvclass::service
