/*
 * Turns accepted WebSockets into room members and passes their traffic to the rooms. A new socket
 * has its URL query checked, is wrapped in a ClientConnection, wired to the hub's handlers and
 * then attached to its room. The connection carries its room id, and the handlers use it to look
 * the room up in a shared table, which grows as rooms are first asked for. A timer sends
 * keep-alives to the connections in the hub's list.
 */
#include "ClassroomHub.h"

#include "ClientConnection.h"
#include "Envelope.h"
#include "MessageType.h"
#include "ParticipantName.h"
#include "Redaction.h"
#include "Room.h"
#include "SeedData.h"
#include "TokenStore.h"

#include <QLoggingCategory>
#include <QUrlQuery>
#include <QWebSocket>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcHub, "nvclass.service.classroom")

ClassroomHub::ClassroomHub(const ServiceSettings& settings, const SeedData& seed,
    const ServiceUrls& urls, const TokenStore& tokens, const ReplyRules& rules, RequestLog& log,
    QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_seed(seed)
    , m_urls(urls)
    , m_tokens(tokens)
    , m_rules(rules)
    , m_log(log)
    , m_keepAliveTimer(this)
{
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &ClassroomHub::sendKeepAlives);
    m_keepAliveTimer.start(settings.keepAliveIntervalMs);
}

void ClassroomHub::accept(QWebSocket* socket)
{
    const QUrlQuery query(socket->requestUrl());
    const QString userId = query.queryItemValue(QStringLiteral("userid"), QUrl::FullyDecoded);
    const QString roomId = query.queryItemValue(QStringLiteral("roomid"), QUrl::FullyDecoded);
    const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const QString userName = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    if (!m_tokens.isValid(roomId, userId, token)) {
        refuse(socket, QStringLiteral("invalid token"));
        return;
    }
    // Both pointers are used below without a further check, so an id that finds no member or room
    // has to end here.
    const SchoolMember* member = m_seed.memberByUserId(userId);
    Room* target = room(roomId);
    if (!member || !target) {
        refuse(socket, QStringLiteral("unknown user or room"));
        return;
    }
    auto* connection = new ClientConnection(
        socket, QStringLiteral("classroom"), m_settings, m_rules, m_log, this);
    connection->setIdentity(userId, roomId,
        ParticipantName::resolve(*member, userName,
            QStringLiteral("user %1 connecting to room %2").arg(userId, roomId)));
    m_connections.append(connection);
    connect(connection, &ClientConnection::messageReceived, this,
        [this, connection](const QJsonObject& message, qint64 bytes) {
            onMessage(connection, message, bytes);
        });
    connect(connection, &ClientConnection::disconnected, this,
        [this, connection] { onDisconnected(connection); });
    // Runs before a message is parsed, with its size. Without a room it admits the message, which
    // onMessage() then ignores.
    connection->setAdmission([this, connection](qint64 bytes) {
        Room* target = m_rooms.value(connection->roomId());
        return !target || target->admits(connection, bytes);
    });
    qCInfo(lcHub).noquote() << "user" << userId << "connected to room" << roomId;
    // Attaching comes last: by now the connection has its identity, its signals are wired and it
    // is in the list, so the room gets it complete.
    target->attach(connection, *member);
}

Room* ClassroomHub::room(const QString& roomId)
{
    if (Room* existing = m_rooms.value(roomId))
        return existing;
    const Lesson* lesson = m_seed.lessonByRoom(roomId);
    if (!lesson)
        return nullptr;
    auto* created = new Room(*lesson, m_urls, m_settings, this);
    m_rooms.insert(roomId, created);
    return created;
}

bool ClassroomHub::injectToRoom(const QString& roomId, const QString& text)
{
    // Looks the room up without making one: a room that has not been asked for yet gives false.
    Room* target = m_rooms.value(roomId);
    if (target)
        target->injectToRoom(text);
    return target;
}

bool ClassroomHub::injectToUser(const QString& userId, const QString& text)
{
    bool delivered = false;
    // The call stands left of the ||, so it runs for each room even after one has delivered, and a
    // later false does not undo an earlier true. closeConnection() walks the rooms the same way.
    for (Room* target : qAsConst(m_rooms))
        delivered = target->injectToUser(userId, text) || delivered;
    return delivered;
}

bool ClassroomHub::closeConnection(const QString& userId, bool abrupt)
{
    bool closed = false;
    for (Room* target : qAsConst(m_rooms))
        closed = target->closeMember(userId, abrupt) || closed;
    return closed;
}

// There is no way to refuse the handshake itself, so a refused connection is
// closed right after it opened, with a policy violation and the reason.
void ClassroomHub::refuse(QWebSocket* socket, const QString& reason)
{
    qCWarning(lcHub).noquote() << "refusing classroom connection"
                               << Redaction::url(socket->requestUrl()) << ":" << reason;
    // No ClientConnection will own this socket, so the hub takes it over; it is deleted once it
    // reports the disconnect.
    socket->setParent(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

void ClassroomHub::onMessage(
    ClientConnection* connection, const QJsonObject& message, qint64 bytes)
{
    if (Room* target = m_rooms.value(connection->roomId()))
        target->handle(connection, message, bytes);
}

void ClassroomHub::onDisconnected(ClientConnection* connection)
{
    // Leaving the list ends the keep-alives to this connection. It is deleted later, not here,
    // because this runs inside the connection's own signal.
    m_connections.removeOne(connection);
    if (Room* target = m_rooms.value(connection->roomId()))
        target->detach(connection);
    connection->deleteLater();
}

void ClassroomHub::sendKeepAlives()
{
    // send() may find the client over a cap, but it only queues the abort, so that drop does not
    // change the list during this loop.
    for (ClientConnection* connection : qAsConst(m_connections)) {
        connection->send(Envelope::make(KeepAlive, QString::fromLatin1(Envelope::kServiceId),
            connection->userId(),
            QJsonObject { { QStringLiteral("userId"), connection->userId() },
                { QStringLiteral("timestamp"), Envelope::nowMs() } }));
    }
}

} // namespace nvclass::service
