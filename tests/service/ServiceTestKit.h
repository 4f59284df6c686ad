#pragma once

#include "ServiceSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>

class QHttpMultiPart;

namespace nvclass::service {
class ClassroomService;
}

// Raw clients of the classroom service, as the integration tests use them:
// plain QNetworkAccessManager requests and QWebSockets, nothing of the client.
namespace nvclass::test {

// Settings of an in-process service for tests: the production defaults with
// the HTTP test controls switched on. Every test that drives the service over
// /_control/ starts from these.
nvclass::service::ServiceSettings testSettings();

struct HttpResult
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QUrl redirect;
    int readyReads = 0;
    bool finished = false;

    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonValue data() const { return object().value(QStringLiteral("data")); }
};

class HttpProbe
{
public:
    HttpResult get(const QString& url, int timeoutMs = 10000);
    HttpResult postJson(const QString& url, const QJsonObject& body);
    // Takes the multipart body; parts are made with `formPart` / `filePart`.
    HttpResult postForm(const QString& url, QHttpMultiPart* form);
    HttpResult wait(QNetworkReply* reply, int timeoutMs = 10000);

    QNetworkAccessManager& manager() { return m_manager; }

private:
    QNetworkAccessManager m_manager;
};

// Multipart bodies written the way the client writes them, down to the blanks
// around the Content-Disposition values.
struct UploadFile
{
    QString name;
    QByteArray type;
    QByteArray content;
};
QHttpMultiPart* loginForm(const QByteArray& user, const QByteArray& password);
QHttpMultiPart* uploadForm(
    const QList<UploadFile>& files, const QByteArray& roomId, const QByteArray& userId);

// A message as the client builds it: "data" carries roomId, operatorId and a
// time stamp in whole seconds times 1000.
QJsonObject clientMessage(
    int type, const QString& userId, const QString& roomId, bool toSelf, QJsonObject data = {});

// One classroom or echo WebSocket that keeps every message it receives.
class SocketProbe : public QObject
{
    Q_OBJECT

public:
    SocketProbe();

    bool open(const QUrl& url, int timeoutMs = 5000);
    void send(const QJsonObject& message);
    void sendText(const QString& text);

    // Waits for the next message of `type` not yet taken; an empty object
    // when none came in time.
    QJsonObject take(int type, int timeoutMs = 5000);
    // Messages of `type` received so far, taken or not.
    QList<QJsonObject> received(int type) const;
    bool waitForClose(int timeoutMs = 5000);

    QWebSocket& socket() { return m_socket; }

private:
    void onText(const QString& frame);

    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    QList<bool> m_taken;
};

// A seeded user in a room of the service: joined over HTTP, connected over
// the classroom WebSocket, announced with 129.
struct RoomMember
{
    QString userId;
    QString roomId;
    std::unique_ptr<SocketProbe> socket;

    QJsonObject message(int type, bool toSelf, const QJsonObject& data = {}) const
    {
        return clientMessage(type, userId, roomId, toSelf, data);
    }
    void send(int type, bool toSelf, const QJsonObject& data = {}) const
    {
        socket->send(message(type, toSelf, data));
    }
};

// The name a probe of `userId` connects with: its account's, as the room
// join answers it to the client.
QString sessionName(const QString& userId);

QString joinToken(nvclass::service::ClassroomService& service, const QString& userId,
    const QString& roomId, const QString& password);
QUrl classroomUrl(nvclass::service::ClassroomService& service, const QString& userId,
    const QString& roomId, const QString& token);
RoomMember enterRoom(nvclass::service::ClassroomService& service, const QString& userId,
    const QString& roomId = QStringLiteral("r10001"));

// Waits until the service has handled what `from` sent so far and every one
// of `to` has what the service sent it before: each makes a round trip to
// the service, `from` first. Each round trip waits up to `timeoutMs`.
bool barrier(const RoomMember& from, const QList<const RoomMember*>& to, int timeoutMs = 5000);

// What the room keeps for late joiners, as `asker` gets it: the page list
// (288), the whiteboards (352) and the chat (417), without the answers' time
// stamps. Equal before and after a message that changed nothing.
QJsonObject roomState(const RoomMember& asker);

// Counts the lines the service logs (categories "nvclass.service.*") while it
// lives; the lines still reach the handler installed before.
class ServiceLogLines
{
public:
    ServiceLogLines();
    ~ServiceLogLines();
    ServiceLogLines(const ServiceLogLines&) = delete;
    ServiceLogLines& operator=(const ServiceLogLines&) = delete;

    // Lines that contain every one of `parts`.
    int count(const QStringList& parts) const;
};

// Plain TCP connections that send exactly what a test writes and read only
// when asked: idle, stalled and non-reading clients.
bool openRaw(QTcpSocket& socket, const QUrl& url, int timeoutMs = 5000);
// Performs the WebSocket opening handshake for `url` over an open raw
// connection and reads the answer's header; true when the service upgraded.
bool upgradeRaw(QTcpSocket& socket, const QUrl& url, int timeoutMs = 5000);

} // namespace nvclass::test
