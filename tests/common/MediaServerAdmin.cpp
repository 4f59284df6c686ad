/*
 * Talks JSON over one WebSocket to the media server's admin API, opened on the first request and
 * again if it has dropped. Request() turns the asynchronous exchange into a blocking call by
 * matching transaction numbers, and the public methods are built on it. Handles() walks sessions,
 * then handles, then the details of each, and Find() searches that list. Failures surface as empty
 * objects, so callers see an empty list, no handle or false.
 */
#include "MediaServerAdmin.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QVariant>

namespace {

// An upper bound for a loaded machine, not a measure: answers come at once.
constexpr int kAnswerMs = 60000;

qint64 Id(const QJsonValue& value)
{
    // The detour through QVariant accepts an id sent as a number or as a numeric string; a missing
    // value gives 0.
    return value.toVariant().toLongLong();
}

} // namespace

MediaServerAdmin::MediaServerAdmin(const QString& url, const QString& secret)
    : m_strUrl(url)
    , m_strSecret(secret)
{ }

bool MediaServerAdmin::Connect()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        return true;
    QNetworkRequest request(m_strUrl);
    // Janus tells its admin API from the client API by this WebSocket subprotocol, so it must be
    // offered in the handshake.
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-admin-protocol");
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    m_socket.open(request);
    return connected.wait(kAnswerMs);
}

QJsonObject MediaServerAdmin::Request(QJsonObject request)
{
    if (!Connect()) {
        qWarning() << "The media server's admin API does not answer at" << m_strUrl;
        return {};
    }
    const QString transaction = QString::number(++m_dwTransaction);
    request.insert(QStringLiteral("transaction"), transaction);
    request.insert(QStringLiteral("admin_secret"), m_strSecret);
    // The spy has to exist before the message goes out, as it records only what arrives
    // afterwards.
    QSignalSpy received(&m_socket, &QWebSocket::textMessageReceived);
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    // Reads recorded messages first and waits only when none is left. Messages with another
    // transaction are skipped: while waiting for "3", a late answer to "2" is passed over. Each
    // wait gets the full kAnswerMs anew, so the limit applies to silence, not to the whole call.
    for (int read = 0; read < received.count() || received.wait(kAnswerMs); ++read) {
        const QJsonObject answer
            = QJsonDocument::fromJson(received.at(read).at(0).toString().toUtf8()).object();
        if (answer.value(QStringLiteral("transaction")).toString() == transaction)
            return answer;
    }
    qWarning() << "No answer from the media server's admin API to" << request;
    return {};
}

QList<MediaServerAdmin::Handle> MediaServerAdmin::Handles()
{
    QList<Handle> handles;
    const QJsonObject sessions
        = Request({ { QStringLiteral("janus"), QStringLiteral("list_sessions") } });
    // The ids go back to the server as the JSON values it sent, unconverted. A session whose
    // answer lists no handles, for example because it has just ended, adds nothing.
    for (const QJsonValue& session : sessions.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject listed
            = Request({ { QStringLiteral("janus"), QStringLiteral("list_handles") },
                { QStringLiteral("session_id"), session } });
        for (const QJsonValue& handle : listed.value(QStringLiteral("handles")).toArray()) {
            const QJsonObject info
                = Request({ { QStringLiteral("janus"), QStringLiteral("handle_info") },
                    { QStringLiteral("session_id"), session },
                    { QStringLiteral("handle_id"), handle } });
            // A handle is listed even when its details did not come; `plugin` is then empty and
            // Find() passes over it.
            handles.append({ Id(session), Id(handle),
                info.value(QStringLiteral("info"))
                    .toObject()
                    .value(QStringLiteral("plugin_specific"))
                    .toObject() });
        }
    }
    return handles;
}

std::optional<MediaServerAdmin::Handle> MediaServerAdmin::Find(const QString& id, bool publisher)
{
    for (const Handle& handle : Handles()) {
        const QString type = handle.plugin.value(QStringLiteral("type")).toString();
        // Ids are compared as text, so it does not matter whether the server sends them as numbers
        // or strings.
        if (publisher && type == QLatin1String("publisher")
            && handle.plugin.value(QStringLiteral("id")).toVariant().toString() == id)
            return handle;
        // A search for the publisher ends here for each handle that did not match. Otherwise only
        // subscribers go on, and one qualifies as soon as any of its streams carries the feed.
        if (publisher || type != QLatin1String("subscriber"))
            continue;
        for (const QJsonValue& stream : handle.plugin.value(QStringLiteral("streams")).toArray()) {
            if (stream.toObject().value(QStringLiteral("feed_id")).toVariant().toString() == id)
                return handle;
        }
    }
    return std::nullopt;
}

bool MediaServerAdmin::HangUp(const Handle& handle)
{
    const QJsonObject answer
        = Request({ { QStringLiteral("janus"), QStringLiteral("hangup_webrtc") },
            { QStringLiteral("session_id"), handle.session },
            { QStringLiteral("handle_id"), handle.handle } });
    // An empty answer, from a failed connection or a timeout, has no "janus" field and therefore
    // counts as failure too.
    if (answer.value(QStringLiteral("janus")).toString() == QLatin1String("success"))
        return true;
    qWarning() << "The media server did not hang up" << handle.handle << answer;
    return false;
}
