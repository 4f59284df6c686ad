#pragma once

#include "ServiceSettings.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

class QWebSocket;

namespace nvclass::service {

class ClientConnection;
class ReplyRules;
class RequestLog;
class Room;
class SeedData;
class ServiceUrls;
class TokenStore;

// The classroom WebSocket: checks the token of every new connection, puts it
// into the room of its lesson, hands each message to that room and keeps every
// connection alive. Owns the rooms. Lives on the service's Qt thread; the HTTP
// side reaches it only through queued calls.
class ClassroomHub : public QObject
{
    Q_OBJECT

public:
    ClassroomHub(const ServiceSettings& settings, const SeedData& seed, const ServiceUrls& urls,
        const TokenStore& tokens, const ReplyRules& rules, RequestLog& log, QObject* parent);

    void accept(QWebSocket* socket);
    // The room of a seeded lesson, made on first use; null for unknown rooms.
    Room* room(const QString& roomId);

    // Test controls.
    bool injectToRoom(const QString& roomId, const QString& text);
    bool injectToUser(const QString& userId, const QString& text);
    bool closeConnection(const QString& userId, bool abrupt);

private:
    void refuse(QWebSocket* socket, const QString& reason);
    void onMessage(ClientConnection* connection, const QJsonObject& message, qint64 bytes);
    void onDisconnected(ClientConnection* connection);
    void sendKeepAlives();

    const ServiceSettings& m_settings;
    const SeedData& m_seed;
    const ServiceUrls& m_urls;
    const TokenStore& m_tokens;
    const ReplyRules& m_rules;
    RequestLog& m_log;
    QHash<QString, Room*> m_rooms;
    QList<ClientConnection*> m_connections;
    QTimer m_keepAliveTimer;
};

} // namespace nvclass::service
