/*
 * Drives one websocket conversation with the media server that makes a room for each name handed
 * to create(). Every connection starts over with no session and the full list; each reply triggers
 * the next request, until the list is empty and roomsReady is emitted. A refusal closes the
 * socket, and an ended connection leads through the disconnected signal to the retry timer, which
 * opens the next one. The trouble last recorded decides both the length of that pause and whether
 * a warning is logged again.
 */
#include "MediaRooms.h"

#include "MediaTokens.h"
#include "ServiceSettings.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace nvclass::service {

namespace {

Q_LOGGING_CATEGORY(lcMedia, "nvclass.service.media", QtInfoMsg)

// The service's own requests need a token too; it is used at once.
constexpr qint64 kOwnTokenSeconds = 600;
// The server's answers to a token or a key it does not take, and its
// answer for a room that exists already.
constexpr int kTokenRefused = 403;
constexpr int kAdminKeyRefused = 433;
constexpr int kRoomExists = 427;

// A missing level reads as an empty object, so a reply without an error code gives 0.
int ErrorCode(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toInt();
}

QJsonObject PluginData(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("plugindata"))
        .toObject()
        .value(QStringLiteral("data"))
        .toObject();
}

} // namespace

// The settings are copied, but the tokens are kept by reference and must outlive this object. The
// ceiling is never below the first pause: a first pause of 5000 ms with a configured maximum of
// 1000 ms makes both 5000.
MediaRooms::MediaRooms(const ServiceSettings& settings, const MediaTokens& tokens, QObject* parent)
    : QObject(parent)
    , m_server(settings.mediaServerUrl)
    , m_adminKey(settings.mediaServerAdminKey)
    , m_tokens(tokens)
    , m_publishers(settings.mediaPublishers)
    , m_firstRetryMs(settings.mediaRetryMs)
    , m_maxRetryMs(std::max(settings.mediaRetryMaxMs, settings.mediaRetryMs))
    , m_nextRetryMs(settings.mediaRetryMs)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MediaRooms::connectToServer);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &MediaRooms::onMessage);
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        send({ { QStringLiteral("janus"), QStringLiteral("create") } });
    });
    connect(&m_socket, &QWebSocket::disconnected, this, &MediaRooms::onConnectionEnded);
}

// Closing the connection here is no loss of the server.
MediaRooms::~MediaRooms()
{
    // The timer is destroyed before the socket, so a disconnected signal from the closing socket
    // would otherwise reach onConnectionEnded() and start a timer that is gone.
    m_socket.disconnect(this);
}

void MediaRooms::create(const QStringList& rooms)
{
    m_rooms = rooms;
    connectToServer();
}

void MediaRooms::connectToServer()
{
    // onMessage() tells the current step by which id is still 0, and ids of an earlier connection
    // mean nothing on this one.
    m_session = 0;
    m_handle = 0;
    m_bRefused = false;
    // createNext() empties this copy, while m_rooms stays whole for the next connection.
    m_pending = m_rooms;
    QNetworkRequest request(m_server);
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
    m_socket.open(request);
}

// The connection failed, was closed after a refusal, or the server went
// away: a server that went away comes back without its rooms.
void MediaRooms::onConnectionEnded()
{
    if (m_bReady) {
        m_bReady = false;
        m_nextRetryMs = m_firstRetryMs;
        qCWarning(lcMedia).noquote() << "Media server at" << m_server.toString()
                             << "went away; the lesson rooms are made again once it is back";
        // Set without explain(), because the warning above has told of the loss: failed attempts
        // that follow then stay quiet.
        m_trouble = Trouble::Unreachable;
    } else if (!m_bRefused) { // a refusal was said when it came
        explain(Trouble::Unreachable,
            QStringLiteral("cannot be reached (%1)").arg(m_socket.errorString()));
    }
    retryLater();
}

void MediaRooms::retryLater()
{
    // A pause that is already running is not started afresh.
    if (m_retry.isActive())
        return;
    if (m_trouble == Trouble::Unreachable) {
        m_retry.start(m_firstRetryMs);
        m_nextRetryMs = m_firstRetryMs;
        return;
    }
    // With a first pause of 2000 ms and a ceiling of 10000, refusals in a row wait 2000, 4000,
    // 8000, 10000 and then 10000 each time. An unreachable server in between starts the row again.
    m_retry.start(m_nextRetryMs);
    m_nextRetryMs = std::min(m_nextRetryMs * 2, m_maxRetryMs);
}

void MediaRooms::explain(Trouble trouble, const QString& reason)
{
    // The new trouble is stored even when nothing is logged. Just the last one is compared, so a
    // trouble that returns after a different one is logged again.
    if (std::exchange(m_trouble, trouble) == trouble)
        return;
    qCWarning(lcMedia).noquote()
        << "Media server at" << m_server.toString() << reason
        << (trouble == Trouble::Unreachable ? QStringLiteral("- the service keeps trying")
                                            : QStringLiteral(
                                                "- the service keeps trying, less and less often"));
}

void MediaRooms::send(const QJsonObject& request)
{
    QJsonObject message = request;
    // One fixed text is enough, since replies are matched by the step reached and not by
    // transaction.
    message.insert(QStringLiteral("transaction"), QStringLiteral("rooms"));
    // Minted for each message, so a long round of rooms cannot outlast its token.
    message.insert(QStringLiteral("token"),
        m_tokens.sessionToken(QDateTime::currentSecsSinceEpoch() + kOwnTokenSeconds));
    // An id still at 0 is left out: "create" carries neither id and "attach" carries the session
    // alone.
    if (m_session != 0)
        message.insert(QStringLiteral("session_id"), m_session);
    if (m_handle != 0)
        message.insert(QStringLiteral("handle_id"), m_handle);
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// One request at a time: create the session, attach, then each room. Once
// the rooms are made the connection stays open only to notice the server
// going away.
void MediaRooms::onMessage(const QString& text)
{
    const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString kind = reply.value(QStringLiteral("janus")).toString();
    // An "ack" says only that a plugin request arrived; its result follows in a second message.
    // Taking the ack for a result would send the next request too early. Once ready, late replies
    // such as the one to "destroy" are dropped here too.
    if (m_bReady || kind == QLatin1String("ack"))
        return;
    if (kind == QLatin1String("error")) {
        if (ErrorCode(reply) == kTokenRefused)
            refused(Trouble::TokenRefused,
                QStringLiteral("refuses the service's token (403): NVCLASS_JANUS_SECRET of the "
                               "service must equal token_auth_secret of the server"));
        else
            refused(Trouble::Refused, QStringLiteral("refused the service: %1").arg(text.left(300)));
        return;
    }
    // Read as 64 bits, because toInt() would give 0 for an id that does not fit an int.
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
        onRoomReply(reply);
    }
}

void MediaRooms::onRoomReply(const QJsonObject& reply)
{
    const QJsonObject data = PluginData(reply);
    const int error = data.value(QStringLiteral("error_code")).toInt();
    // The same key goes with every room, so the round ends here instead of failing once per room.
    if (error == kAdminKeyRefused) {
        refused(Trouble::AdminKeyRefused,
            QStringLiteral("refuses the service's admin key (433): NVCLASS_JANUS_ADMIN_KEY of the "
                           "service must equal admin_key of the server's VideoRoom plugin"));
        return;
    }
    // A room that exists counts as made, as when the last connection broke halfway through the
    // list. Another error costs this room alone: it is logged and the next one is tried.
    if (error != 0 && error != kRoomExists)
        qCWarning(lcMedia) << "Media server: room not made:" << data.value(QStringLiteral("error"));
    createNext();
}

void MediaRooms::refused(Trouble trouble, const QString& reason)
{
    explain(trouble, reason);
    // Set before closing, so that onConnectionEnded() does not record the end as Unreachable,
    // which would replace the growing pause with the short one.
    m_bRefused = true;
    m_socket.close();
}

void MediaRooms::createNext()
{
    // An empty list gets here straight after the attach and is finished without a room request.
    if (m_pending.isEmpty()) {
        finish();
        return;
    }
    const QJsonObject body { { QStringLiteral("request"), QStringLiteral("create") },
        { QStringLiteral("room"), m_pending.takeFirst() },
        { QStringLiteral("admin_key"), m_adminKey }, { QStringLiteral("publishers"), m_publishers },
        { QStringLiteral("signed_tokens"), true }, { QStringLiteral("require_pvtid"), true },
        { QStringLiteral("is_private"), true },
        { QStringLiteral("audiocodec"), QStringLiteral("opus") },
        { QStringLiteral("videocodec"), QStringLiteral("vp8") },
        { QStringLiteral("permanent"), false } };
    send({ { QStringLiteral("janus"), QStringLiteral("message") },
        { QStringLiteral("body"), body } });
}

// The session is not needed any more; the connection is.
void MediaRooms::finish()
{
    // Sent while both ids are still set, so it names the session to end. The signal comes last,
    // when ready() is already true for its receivers.
    send({ { QStringLiteral("janus"), QStringLiteral("destroy") } });
    m_bReady = true;
    m_trouble = Trouble::None;
    m_nextRetryMs = m_firstRetryMs;
    qCInfo(lcMedia) << "Media server rooms made at" << m_server.toString();
    emit roomsReady();
}

} // namespace nvclass::service
