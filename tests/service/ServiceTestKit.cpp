/*
 * Drives an in-process classroom service through real HTTP, WebSocket and raw TCP connections.
 * Service and clients share one thread, so waits go through signal spies that keep the event loop
 * running. Entering a room fetches a token over HTTP, opens a socket with it and announces the
 * user; from then on the probe stores incoming messages and take() hands each out once. Barriers
 * and room snapshots are built on that queue, so they consume the answers they ask for.
 */
#include "ServiceTestKit.h"

#include "ClassroomService.h"
#include "SeedData.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

namespace nvclass::test {

namespace {

// Answered to its sender alone by any participant, with the mark id it
// names; deleting a mark that does not exist changes nothing.
constexpr int kMarkDelete = 169;

// Asks the service to delete the mark `marker` and waits for that answer: the
// service has handled everything the member sent before, and whatever it sent
// the member before has arrived.
bool roundTrip(const RoomMember& member, const QString& marker, int timeoutMs)
{
    member.send(kMarkDelete, true, { { QStringLiteral("uuid"), marker } });
    for (;;) {
        const QJsonObject answer = member.socket->take(kMarkDelete, timeoutMs);
        // take() returns an empty object on a time-out. An answer with another id, such as a late
        // one from an earlier round trip, is passed over and the loop waits on.
        if (answer.isEmpty())
            return false;
        if (answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("uuid")) == marker)
            return true;
    }
}

} // namespace

nvclass::service::ServiceSettings testSettings()
{
    nvclass::service::ServiceSettings settings;
    settings.testControls = true;
    return settings;
}

HttpResult HttpProbe::get(const QString& url, int timeoutMs)
{
    return wait(m_manager.get(QNetworkRequest(QUrl(url))), timeoutMs);
}

HttpResult HttpProbe::postJson(const QString& url, const QJsonObject& body)
{
    // Braces, because round brackets would make this line declare a function instead of a
    // variable.
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return wait(m_manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

HttpResult HttpProbe::postForm(const QString& url, QHttpMultiPart* form)
{
    QNetworkReply* reply = m_manager.post(QNetworkRequest(QUrl(url)), form);
    // The form must outlive the upload that reads from it, so the reply becomes its owner and both
    // are deleted together. The caller must neither delete the form nor post it again.
    form->setParent(reply);
    return wait(reply);
}

HttpResult HttpProbe::wait(QNetworkReply* reply, int timeoutMs)
{
    HttpResult result;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&result] { ++result.readyReads; });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that finished before the spy existed sends no second signal; waiting for one would
    // use up the whole time-out.
    if (!reply->isFinished())
        finished.wait(timeoutMs);
    // Read before abort(), which finishes the reply itself: asked afterwards, a time-out would
    // look like a completed request.
    result.finished = reply->isFinished();
    if (!result.finished)
        reply->abort();
    result.error = reply->error();
    // Without an HTTP answer the attribute is invalid and the status becomes 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    result.body = reply->readAll();
    // The reply goes once control is back in the event loop, so callers keep only the result, not
    // the pointer.
    reply->deleteLater();
    return result;
}

namespace {

void addPart(QHttpMultiPart* form, const QString& disposition, const QByteArray& body,
    const QByteArray& type = QByteArray())
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    // An empty type leaves the part without a Content-Type header, as the plain text fields are
    // sent.
    if (!type.isEmpty())
        part.setHeader(QNetworkRequest::ContentTypeHeader, type);
    part.setBody(body);
    form->append(part);
}

} // namespace

// The form has no parent yet; postForm() gives it one.
QHttpMultiPart* loginForm(const QByteArray& user, const QByteArray& password)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    addPart(form, QStringLiteral("form-data; name=\"username\" "), user);
    addPart(form, QStringLiteral("form-data; name=\"password\""), password);
    return form;
}

QHttpMultiPart* uploadForm(
    const QList<UploadFile>& files, const QByteArray& roomId, const QByteArray& userId)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const UploadFile& file : files) {
        // A file named a.png gets filename="a.png". Several files repeat the field name "file",
        // and the two id fields follow after the last one.
        addPart(form, QStringLiteral(" form-data; name=\"file\"; filename=\"%1\" ").arg(file.name),
            file.content, file.type);
    }
    addPart(form, QStringLiteral("form-data; name=\"roomId\" "), roomId);
    addPart(form, QStringLiteral("form-data; name=\"userId\""), userId);
    return form;
}

QJsonObject clientMessage(
    int type, const QString& userId, const QString& roomId, bool toSelf, QJsonObject data)
{
    // These inserts replace fields of the same name in `data`. A test that needs a wrong roomId,
    // operatorId or timestamp must change the finished message.
    data.insert(QStringLiteral("roomId"), roomId);
    data.insert(QStringLiteral("operatorId"), userId);
    data.insert(QStringLiteral("timestamp"), QDateTime::currentSecsSinceEpoch() * 1000);
    return QJsonObject {
        { QStringLiteral("type"), type },
        { QStringLiteral("source"), userId },
        { QStringLiteral("dest"), toSelf ? userId : roomId },
        { QStringLiteral("data"), data },
    };
}

SocketProbe::SocketProbe()
    : m_socket(QString(), QWebSocketProtocol::Version13)
{
    // Connected before open() can be called, so even the first frame after the handshake is
    // stored.
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &SocketProbe::onText);
}

bool SocketProbe::open(const QUrl& url, int timeoutMs)
{
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    m_socket.open(url);
    // Only a connection ends the wait early; a refused one is reported as false after the full
    // time.
    return connected.wait(timeoutMs);
}

void SocketProbe::send(const QJsonObject& message)
{
    sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void SocketProbe::sendText(const QString& text)
{
    m_socket.sendTextMessage(text);
}

QJsonObject SocketProbe::take(int type, int timeoutMs)
{
    // One timer covers all waits: with 5000 ms, a frame of another type after 2000 ms leaves 3000
    // ms for the next.
    QElapsedTimer timer;
    timer.start();
    QSignalSpy arrived(&m_socket, &QWebSocket::textMessageReceived);
    // Kept across waits, so each message is checked once per call. Messages are only ever
    // appended, which keeps the index valid.
    int checked = 0;
    forever
    {
        for (; checked < m_messages.size(); ++checked) {
            // Messages of other types stay untaken for later calls. A missing or textual type
            // reads as 0.
            if (!m_taken.at(checked)
                && m_messages.at(checked).value(QStringLiteral("type")).toInt() == type) {
                m_taken[checked] = true;
                return m_messages.at(checked);
            }
        }
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || !arrived.wait(int(left)))
            return {};
    }
}

QList<QJsonObject> SocketProbe::received(int type) const
{
    QList<QJsonObject> result;
    for (const QJsonObject& message : m_messages) {
        if (message.value(QStringLiteral("type")).toInt() == type)
            result.append(message);
    }
    return result;
}

bool SocketProbe::waitForClose(int timeoutMs)
{
    // A closed socket sends no further disconnected signal, so the wait below would time out and
    // report false.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    QSignalSpy closed(&m_socket, &QWebSocket::disconnected);
    return closed.wait(timeoutMs);
}

void SocketProbe::onText(const QString& frame)
{
    // One frame can hold several messages separated by line ends. Parts that are not JSON objects,
    // such as the empty text after a final separator, are skipped.
    for (const QString& part : frame.split(QStringLiteral("\r\n"))) {
        const QJsonDocument document = QJsonDocument::fromJson(part.toUtf8());
        if (document.isObject()) {
            m_messages.append(document.object());
            // Grows together with m_messages: take() uses one index for both lists.
            m_taken.append(false);
        }
    }
}

QString joinToken(nvclass::service::ClassroomService& service, const QString& userId,
    const QString& roomId, const QString& password)
{
    HttpProbe http;
    // The three values go in with a single arg() call, so a password containing "%3" is not itself
    // replaced.
    const HttpResult result = http.get(service.urls().http(QStringLiteral(
        "/api/room/join?userId=%1&fullName=&password=%2&roomId=%3&avatarURL=&checksum=checksum")
                                                               .arg(userId, password, roomId)));
    // A refused join or an unreadable body ends as an empty token, which enterRoom() checks.
    return result.data().toObject().value(QStringLiteral("token")).toString();
}

QString sessionName(const QString& userId)
{
    // Built at the first call and shared by later ones. A user id the seed does not know gives an
    // empty name.
    static const nvclass::service::SeedData seed;
    const nvclass::service::SchoolMember* member = seed.memberByUserId(userId);
    return member ? member->nickName : QString();
}

QUrl classroomUrl(nvclass::service::ClassroomService& service, const QString& userId,
    const QString& roomId, const QString& token)
{
    QUrl url(service.urls().classroomSocket());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("username"), sessionName(userId));
    query.addQueryItem(QStringLiteral("userid"), userId);
    query.addQueryItem(QStringLiteral("roomid"), roomId);
    query.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(query);
    return url;
}

RoomMember enterRoom(
    nvclass::service::ClassroomService& service, const QString& userId, const QString& roomId)
{
    RoomMember member { userId, roomId, std::make_unique<SocketProbe>() };
    // Drops the room's leading letter: r10001 gives pw10001.
    const QString password = QStringLiteral("pw") + roomId.mid(1);
    const QString token = joinToken(service, userId, roomId, password);
    // Generous: among the whole suite under the sanitizers, a connection
    // has taken over the usual five seconds to open.
    constexpr int kEntryMs = 30000;
    if (token.isEmpty()
        || !member.socket->open(classroomUrl(service, userId, roomId, token), kEntryMs)) {
        // The member is returned all the same, with a socket that is not open; the failure shows
        // in the caller's next wait.
        qWarning().noquote() << "user" << userId << "could not enter room" << roomId;
        return member;
    }
    member.send(129, false);
    // Takes the first 129, so that a later take(129) waits for a further one.
    member.socket->take(129, kEntryMs);
    return member;
}

// Answers, not relays: a relayed marker would need a right that not every
// participant holds, or change what the room keeps.
bool barrier(const RoomMember& from, const QList<const RoomMember*>& to, int timeoutMs)
{
    // A new id for each barrier keeps answers to earlier ones from being mistaken for this one's.
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!roundTrip(from, marker, timeoutMs))
        return false;
    // Runs only after the sender's answer, when its messages are handled and their relays are
    // ahead of these answers. Stops at the first member that fails; an empty list gives true.
    return std::all_of(to.begin(), to.end(), [&marker, timeoutMs](const RoomMember* member) {
        return roundTrip(*member, marker, timeoutMs);
    });
}

QJsonObject roomState(const RoomMember& asker)
{
    QJsonObject state;
    for (const int type : { 288, 352, 417 }) {
        // Only 417 is addressed to the room; the other two requests go to the asker itself.
        asker.send(type, type != 417);
        QJsonObject data = asker.socket->take(type).value(QStringLiteral("data")).toObject();
        data.remove(QStringLiteral("timestamp"));
        state.insert(QString::number(type), data);
    }
    return state;
}

namespace {

// Guards g_logLines, since Qt may call a message handler from whichever thread logs.
QMutex g_logMutex;
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void keepServiceLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category ? context.category : "")
            .startsWith(QLatin1String("nvclass.service"))) {
        // Released before the previous handler runs, so that handler may log without blocking on
        // this mutex.
        QMutexLocker lock(&g_logMutex);
        g_logLines.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

ServiceLogLines::ServiceLogLines()
{
    QMutexLocker lock(&g_logMutex);
    g_logLines.clear();
    // Keep one instance alive at a time: a nested one would save keepServiceLine as the previous
    // handler, which would then call itself without end.
    g_previousHandler = qInstallMessageHandler(&keepServiceLine);
}

ServiceLogLines::~ServiceLogLines()
{
    qInstallMessageHandler(g_previousHandler);
}

int ServiceLogLines::count(const QStringList& parts) const
{
    QMutexLocker lock(&g_logMutex);
    // Parts match as case-sensitive substrings in any order; an empty list counts every kept line.
    return int(std::count_if(g_logLines.begin(), g_logLines.end(), [&parts](const QString& line) {
        return std::all_of(parts.begin(), parts.end(),
            [&line](const QString& part) { return line.contains(part); });
    }));
}

bool openRaw(QTcpSocket& socket, const QUrl& url, int timeoutMs)
{
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    // The address must name its port: QUrl answers -1 without one, which the cast turns into
    // 65535.
    socket.connectToHost(url.host(), quint16(url.port()));
    return connected.wait(timeoutMs);
}

bool upgradeRaw(QTcpSocket& socket, const QUrl& url, int timeoutMs)
{
    socket.write(QStringLiteral("GET %1 HTTP/1.1\r\nHost: %2:%3\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
                     .arg(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority))
                     .arg(url.host())
                     .arg(url.port())
                     .toUtf8());
    // The service answers on this thread: wait with its event loop running.
    QSignalSpy arrived(&socket, &QTcpSocket::readyRead);
    QByteArray header;
    while (!header.endsWith("\r\n\r\n")) {
        // Byte by byte, so that nothing after the header is taken.
        if (!socket.bytesAvailable() && !arrived.wait(timeoutMs))
            return false;
        // Frames sent right behind the header stay in the socket for the test to read.
        header += socket.read(1);
    }
    return header.startsWith("HTTP/1.1 101");
}

} // namespace nvclass::test
