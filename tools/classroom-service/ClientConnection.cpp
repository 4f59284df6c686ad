/*
 * Reads and writes one client's WebSocket. An incoming frame is cut into parts, and a part passes
 * the admission check, the JSON parse and the log before messageReceived() hands it to the owner.
 * An outgoing message passes the reply rules, joins the outbox and is pumped to the socket, with
 * another pump whenever the socket has written something. A client over a cap is marked as
 * dropping, which stops the writing at once, and is aborted from the event loop.
 */
#include "ClientConnection.h"

#include "Envelope.h"
#include "Redaction.h"
#include "ReplyRules.h"
#include "RequestLog.h"
#include "ServiceSettings.h"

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
    const ServiceSettings& settings, const ReplyRules& rules, RequestLog& log, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_channel(channel)
    , m_windowBytes(settings.socketWindowBytes)
    , m_maxQueuedBytes(settings.maxQueuedBytesPerClient)
    , m_maxQueuedBytesPerSender(settings.maxQueuedBytesPerSender)
    , m_rules(rules)
    , m_log(log)
{
    // The socket becomes a child and is deleted with this object; the QPointer turns null should
    // it go earlier.
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this, &ClientConnection::onTextMessage);
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this] {
        qCWarning(lcSocket).noquote() << describe() << "sent a binary message; ignored";
    });
    connect(socket, &QWebSocket::disconnected, this, &ClientConnection::onDisconnected);
    connect(socket, &QWebSocket::bytesWritten, this, &ClientConnection::pump);
}

ClientConnection::~ClientConnection() = default;

// Until this is called the ids are empty, and describe() names only the channel.
void ClientConnection::setIdentity(
    const QString& userId, const QString& roomId, const QString& userName)
{
    m_userId = userId;
    m_roomId = roomId;
    m_userName = userName;
}

void ClientConnection::setAdmission(std::function<bool(qint64 bytes)> admission)
{
    m_admission = std::move(admission);
}

QString ClientConnection::describe() const
{
    if (m_userId.isEmpty())
        return QStringLiteral("%1 connection").arg(m_channel);
    return QStringLiteral("%1 connection of user %2 in room %3").arg(m_channel, m_userId, m_roomId);
}

void ClientConnection::send(const QJsonObject& message)
{
    sendText(Envelope::text(message), Envelope::type(message),
        message.value(QStringLiteral("source")).toString());
}

void ClientConnection::sendText(const QString& text, int type, const QString& sender)
{
    const ReplyRules::Decision decision = m_rules.decide(type);
    if (decision.drop) {
        qCInfo(lcSocket).noquote() << "dropping type" << type << "to" << describe();
        return;
    }
    // The timer is bound to this object, so it does not fire once the connection is deleted. The
    // message joins the outbox only when the delay ends, so later undelayed ones can overtake it.
    if (decision.delayMs > 0) {
        QTimer::singleShot(
            decision.delayMs, this, [this, text, sender] { write(text, sender); });
        return;
    }
    write(text, sender);
}

// Whatever is queued for a client that does not read stays in the service's
// memory: beyond the caps the client is dropped.
void ClientConnection::write(const QString& text, const QString& sender)
{
    if (!m_socket || m_dropping)
        return;
    m_outbox.push(sender, text);
    // The new message is counted already: with a cap of 1000, 700 bytes in the outbox and 350 in
    // the socket make 1050 and the client is dropped, while exactly 1000 passes. The cap per
    // sender looks at the outbox alone and spares the service's own messages.
    const qint64 unread = m_outbox.bytes() + m_socket->bytesToWrite();
    if (unread > m_maxQueuedBytes) {
        dropUnread(QStringLiteral("leaves %1 bytes unread, more than %2").arg(unread).arg(
            m_maxQueuedBytes));
    } else if (sender != QLatin1String(Envelope::kServiceId)
        && m_outbox.bytesFrom(sender) > m_maxQueuedBytesPerSender) {
        dropUnread(QStringLiteral("leaves %1 bytes of user %2 unread, more than %3")
                       .arg(m_outbox.bytesFrom(sender))
                       .arg(sender)
                       .arg(m_maxQueuedBytesPerSender));
    } else {
        pump();
    }
}

void ClientConnection::pump()
{
    // The window is checked before a message is taken, whatever that message's size: with a window
    // of 100 and 90 bytes pending, one of 500 still goes, and the next waits for bytesWritten.
    while (m_socket && !m_dropping && !m_outbox.isEmpty()
        && m_socket->bytesToWrite() < m_windowBytes)
        m_socket->sendTextMessage(m_outbox.take());
}

// The socket goes later: this may run inside a loop over the room.
void ClientConnection::dropUnread(const QString& what)
{
    qCWarning(lcSocket).noquote() << describe() << what << "; dropping it";
    // Set at once, so write() and pump() do nothing more while the queued abort is pending.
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
    // A JSON string cannot hold a raw line break, so the split does not cut through a valid
    // message's texts.
    const QStringList parts = frame.split(QStringLiteral("\r\n"));
    for (const QString& part : parts) {
        if (part.size() >= kShortestMessage)
            readPart(part);
    }
}

void ClientConnection::readPart(const QString& part)
{
    LoggedRequest entry;
    entry.channel = m_channel;
    entry.userId = m_userId;
    entry.roomId = m_roomId;
    entry.body = part.toUtf8();
    const qint64 bytes = entry.body.size();
    // A refused part is logged without its message type, as it has not been parsed.
    if (m_admission && !m_admission(bytes)) {
        m_log.append(entry);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(entry.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        m_log.append(entry);
        qCWarning(lcSocket).noquote()
            << describe() << "sent a part that is not a JSON object:" << error.errorString()
            << Redaction::body(part.left(200).toUtf8(), QString());
        return;
    }
    const QJsonObject message = document.object();
    // The type is filled in before the entry is logged; each of the three paths logs the part
    // once.
    entry.messageType = Envelope::type(message);
    m_log.append(entry);
    // A type sent as a string, such as "386", stops here.
    if (!message.value(QStringLiteral("type")).isDouble()) {
        qCWarning(lcSocket).noquote()
            << describe() << "sent a message without a numeric type:" << part.left(200);
        return;
    }
    emit messageReceived(message, bytes);
}

void ClientConnection::onDisconnected()
{
    if (m_socket) {
        qCInfo(lcSocket).noquote()
            << describe() << "closed, code" << m_socket->closeCode() << m_socket->closeReason();
    }
    // The owner lets go of the connection on this signal; ClassroomHub then has it deleted later,
    // and the socket with it.
    emit disconnected();
}

} // namespace nvclass::service
