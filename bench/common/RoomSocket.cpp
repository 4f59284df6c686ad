/*
 * Gets a scripted participant into a room in two steps: JoinToken asks the HTTP service for a
 * token, and OpenClassroomSocket puts that token in the query of the socket's address. Both turn
 * asynchronous Qt calls into blocking ones by running a local event loop, so other events of the
 * calling thread are still handled while they wait.
 */
#include "RoomSocket.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace nvclass::bench {

namespace {

constexpr int kOpenLimitMs = 10000;

// The room password of seeded lesson r100NN is pw100NN.
QString RoomPassword(const QString& roomId)
{
    return QStringLiteral("pw") + roomId.mid(1);
}

} // namespace

QString JoinToken(QNetworkAccessManager& manager, const QString& httpBase, const QString& userId,
    const QString& roomId)
{
    QUrl url(httpBase + QStringLiteral("/api/room/join"));
    QUrlQuery query;
    query.setQueryItems(
        { { QStringLiteral("userId"), userId }, { QStringLiteral("fullName"), userId },
            { QStringLiteral("password"), RoomPassword(roomId) },
            { QStringLiteral("roomId"), roomId }, { QStringLiteral("avatarURL"), QString() },
            { QStringLiteral("checksum"), QStringLiteral("checksum") } });
    url.setQuery(query);
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion waits for a later turn of the event loop, so the reply can still be read below.
    reply->deleteLater();
    // An empty body, one that is not JSON or a missing field comes out as an empty string, since
    // each lookup falls back to an empty value.
    return QJsonDocument::fromJson(reply->readAll())
        .object()
        .value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("token"))
        .toString();
}

bool OpenClassroomSocket(QWebSocket& socket, const QString& classroomSocketUrl,
    const QString& userId, const QString& roomId, const QString& token)
{
    QUrl url(classroomSocketUrl);
    QUrlQuery query;
    query.setQueryItems(
        { { QStringLiteral("username"), userId }, { QStringLiteral("userid"), userId },
            { QStringLiteral("roomid"), roomId }, { QStringLiteral("token"), token } });
    url.setQuery(query);
    QEventLoop loop;
    const auto connected
        = QObject::connect(&socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    const auto closed
        = QObject::connect(&socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(kOpenLimitMs, &loop, &QEventLoop::quit);
    socket.open(url);
    loop.exec();
    QObject::disconnect(connected);
    QObject::disconnect(closed);
    // The loop ends on connecting, closing or the time limit alike, so the socket's state decides.
    return socket.state() == QAbstractSocket::ConnectedState;
}

} // namespace nvclass::bench
