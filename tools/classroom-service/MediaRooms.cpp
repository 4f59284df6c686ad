#include "MediaRooms.h"

#include "MediaTokens.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace nvclass::service {

namespace {

constexpr int kRetryMs = 1000;
// The service's own requests need a token too; it is used at once.
constexpr qint64 kOwnTokenSeconds = 600;
// The server's error for a room that exists already.
constexpr int kRoomExists = 427;

} // namespace

MediaRooms::MediaRooms(const QUrl& server, const QString& adminKey, const MediaTokens& tokens,
    int publishers, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_adminKey(adminKey)
    , m_tokens(tokens)
    , m_publishers(publishers)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &MediaRooms::connectToServer);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &MediaRooms::onMessage);
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        send({ { QStringLiteral("janus"), QStringLiteral("create") } });
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        if (!m_bReady)
            m_retry.start();
    });
}

void MediaRooms::create(const QStringList& rooms)
{
    m_rooms = rooms;
    connectToServer();
}

void MediaRooms::connectToServer()
{
    m_session = 0;
    m_handle = 0;
    QNetworkRequest request(m_server);
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
    m_socket.open(request);
}

void MediaRooms::send(const QJsonObject& request)
{
    QJsonObject message = request;
    message.insert(QStringLiteral("transaction"), QStringLiteral("rooms"));
    message.insert(QStringLiteral("token"),
        m_tokens.sessionToken(QDateTime::currentSecsSinceEpoch() + kOwnTokenSeconds));
    if (m_session != 0)
        message.insert(QStringLiteral("session_id"), m_session);
    if (m_handle != 0)
        message.insert(QStringLiteral("handle_id"), m_handle);
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// One request at a time: create the session, attach, then each room.
void MediaRooms::onMessage(const QString& text)
{
    const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString kind = reply.value(QStringLiteral("janus")).toString();
    if (kind == QLatin1String("ack"))
        return;
    if (kind == QLatin1String("error")) {
        qWarning() << "Media server refused the service:" << text.left(300);
        m_socket.close();
        return;
    }
    const qint64 id = reply.value(QStringLiteral("data"))
                          .toObject()
                          .value(QStringLiteral("id"))
                          .toVariant()
                          .toLongLong();
    if (m_session == 0) {
        m_session = id;
        send({ { QStringLiteral("janus"), QStringLiteral("attach") },
            { QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom") } });
    } else if (m_handle == 0) {
        m_handle = id;
        createNext();
    } else {
        const QJsonObject data = reply.value(QStringLiteral("plugindata"))
                                     .toObject()
                                     .value(QStringLiteral("data"))
                                     .toObject();
        const int error = data.value(QStringLiteral("error_code")).toInt();
        if (error != 0 && error != kRoomExists)
            qWarning() << "Media server: room not made:" << data.value(QStringLiteral("error"));
        createNext();
    }
}

void MediaRooms::createNext()
{
    if (m_rooms.isEmpty()) {
        send({ { QStringLiteral("janus"), QStringLiteral("destroy") } });
        m_bReady = true;
        m_socket.close();
        qInfo() << "Media server rooms made at" << m_server.toString();
        emit roomsReady();
        return;
    }
    const QJsonObject body { { QStringLiteral("request"), QStringLiteral("create") },
        { QStringLiteral("room"), m_rooms.takeFirst() },
        { QStringLiteral("admin_key"), m_adminKey }, { QStringLiteral("publishers"), m_publishers },
        { QStringLiteral("signed_tokens"), true }, { QStringLiteral("require_pvtid"), true },
        { QStringLiteral("is_private"), true },
        { QStringLiteral("audiocodec"), QStringLiteral("opus") },
        { QStringLiteral("videocodec"), QStringLiteral("vp8") },
        { QStringLiteral("permanent"), false } };
    send({ { QStringLiteral("janus"), QStringLiteral("message") },
        { QStringLiteral("body"), body } });
}

} // namespace nvclass::service
