#pragma once

#include <QString>

class QNetworkAccessManager;
class QWebSocket;

namespace nvclass::bench {

// A scripted participant's own way into a lesson of the local classroom
// service, without the client: the join over HTTP hands out the token the
// classroom socket wants.
QString JoinToken(QNetworkAccessManager& manager, const QString& httpBase, const QString& userId,
    const QString& roomId);

// Opens `socket` on the classroom channel of `roomId` with `token`; true once
// it is connected (false after 10 s or when the service closes it).
bool OpenClassroomSocket(QWebSocket& socket, const QString& classroomSocketUrl,
    const QString& userId, const QString& roomId, const QString& token);

} // namespace nvclass::bench
