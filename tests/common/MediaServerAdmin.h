#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWebSocket>

#include <optional>

// The admin API of a test's media server (MediaServer::AdminUrl()): which
// plugin handles it holds, and hanging up the connection on one, as the
// server itself does when ICE or DTLS fails. Requests wait for their answer.
class MediaServerAdmin
{
public:
    struct Handle
    {
        qint64 session = 0;
        qint64 handle = 0;
        QJsonObject plugin; // what the plugin tells of the handle
    };

    MediaServerAdmin(const QString& url, const QString& secret);

    // Every handle of every session; empty when the server does not answer.
    QList<Handle> Handles();
    // The handle that publishes the feed `id` (a participant's camera by its
    // user id), or else one that receives it; none when the server holds
    // no such handle.
    std::optional<Handle> Find(const QString& id, bool publisher);
    bool HangUp(const Handle& handle);

private:
    // The answer to `request`; empty when none came.
    QJsonObject Request(QJsonObject request);
    bool Connect();

    QString m_strUrl;
    QString m_strSecret;
    QWebSocket m_socket;
    quint64 m_dwTransaction = 0;
};
