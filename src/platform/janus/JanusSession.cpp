/*
 * Speaks the Janus JSON protocol over one WebSocket. Opening the socket leads to a "create"
 * request, whose reply supplies the session id, starts the keep-alive and emits Opened(). Requests
 * then go out through Request(), which files a completion, if there is one, under a transaction
 * number. OnText() hands each answer to its completion and turns unsolicited messages into
 * signals. Socket errors, a refused "create" and a server timeout all end in Fail().
 */
#include "platform/janus/JanusSession.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QVariant>

namespace {

// The server ends a session that is silent for 60 s.
constexpr int kKeepAliveMs = 25000;
// Used when the connection itself fails, which has no code of the server.
constexpr int kErrUnreachable = -1;

// The longest reason of the server's that is passed on.
constexpr int kReasonChars = 80;

// The server's words for a log line: a line of their own, not too long.
QString PlainText(const QString& text)
{
    // Cut first, so the loop is bounded too. "ICE\nfailed" becomes "ICE?failed"; a character
    // outside the basic plane is two surrogates and becomes two question marks.
    QString plain = text.left(kReasonChars);
    for (QChar& c : plain) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return plain;
}

QString Text(const QJsonObject& message)
{
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

} // namespace

JanusSession::JanusSession(QObject* parent)
    : QObject(parent)
{
    m_keepAlive.setInterval(kKeepAliveMs);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        Request({ { QStringLiteral("janus"), QStringLiteral("keepalive") } }, nullptr);
    });
    connect(&m_socket, &QWebSocket::connected, this, &JanusSession::OnConnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &JanusSession::OnText);
    connect(&m_socket, &QWebSocket::disconnected, this, &JanusSession::OnDisconnected);
    // One broken connection can raise both error and disconnected. Fail() sets m_bClosing on the
    // first, so OnDisconnected() ignores the second.
    connect(&m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
        &JanusSession::OnDisconnected);
}

JanusSession::~JanusSession()
{
    Close();
}

void JanusSession::SetKeepAliveInterval(int ms)
{
    m_keepAlive.setInterval(ms);
}

void JanusSession::Open(const QUrl& url, const QString& token)
{
    // Close() and Fail() leave this set; without the reset a reopened session would not report a
    // lost connection.
    m_bClosing = false;
    m_strToken = token;
    QNetworkRequest request(url);
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
    m_socket.open(request);
}

void JanusSession::Close()
{
    // Set before the socket closes, because its disconnected signal would otherwise be reported as
    // a failure. Pending completions are dropped without being called.
    m_bClosing = true;
    m_keepAlive.stop();
    m_mapPending.clear();
    // "destroy" must go out while m_dwSession still holds the id that Request() adds, and is
    // flushed before the socket closes. After Fail() the id is 0 and nothing is sent.
    if (m_dwSession != 0 && m_socket.state() == QAbstractSocket::ConnectedState) {
        Request({ { QStringLiteral("janus"), QStringLiteral("destroy") } }, nullptr);
        m_socket.flush();
    }
    m_dwSession = 0;
    m_socket.close();
}

void JanusSession::OnConnected()
{
    QJsonObject create { { QStringLiteral("janus"), QStringLiteral("create") } };
    Request(create, [this](const QJsonObject& reply) {
        if (ErrorCode(reply) != 0) {
            Fail(ErrorCode(reply), ErrorText(reply));
            return;
        }
        // Read through a variant because ids can exceed 32 bits, where toInt() would return its
        // default. The id is stored before Opened(), so a receiver can attach at once.
        m_dwSession = reply.value(QStringLiteral("data"))
                          .toObject()
                          .value(QStringLiteral("id"))
                          .toVariant()
                          .toLongLong();
        m_keepAlive.start();
        emit Opened();
    });
}

void JanusSession::Attach(Reply done)
{
    Request({ { QStringLiteral("janus"), QStringLiteral("attach") },
                { QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom") } },
        std::move(done));
}

void JanusSession::Detach(qint64 handle)
{
    // With no completion filed, a "success" reply matches no branch in OnText() and is dropped,
    // while an "error" is logged there.
    Request({ { QStringLiteral("janus"), QStringLiteral("detach") },
                { QStringLiteral("handle_id"), handle } },
        nullptr);
}

void JanusSession::Message(
    qint64 handle, const QJsonObject& body, const QJsonObject& jsep, Reply done)
{
    QJsonObject message { { QStringLiteral("janus"), QStringLiteral("message") },
        { QStringLiteral("handle_id"), handle }, { QStringLiteral("body"), body } };
    if (!jsep.isEmpty())
        message.insert(QStringLiteral("jsep"), jsep);
    Request(message, std::move(done));
}

void JanusSession::Trickle(qint64 handle, int mlineIndex, const QString& candidate)
{
    const QJsonObject value = candidate.isEmpty()
        ? QJsonObject { { QStringLiteral("completed"), true } }
        : QJsonObject { { QStringLiteral("candidate"), candidate },
              { QStringLiteral("sdpMLineIndex"), mlineIndex } };
    Request({ { QStringLiteral("janus"), QStringLiteral("trickle") },
                { QStringLiteral("handle_id"), handle }, { QStringLiteral("candidate"), value } },
        nullptr);
}

void JanusSession::Request(QJsonObject request, Reply done)
{
    // Neither Close() nor Fail() resets the counter, so a late reply from an earlier session
    // cannot match a request of a new one.
    const QString transaction = QString::number(++m_dwNextTransaction);
    request.insert(QStringLiteral("transaction"), transaction);
    request.insert(QStringLiteral("token"), m_strToken);
    // Left out while no session exists, as for "create".
    if (m_dwSession != 0)
        request.insert(QStringLiteral("session_id"), m_dwSession);
    if (done)
        m_mapPending.insert(transaction, std::move(done));
    m_socket.sendTextMessage(Text(request));
}

// "ack" only says the server took a request; the answer follows, though it
// may also come first.
void JanusSession::OnText(const QString& text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString kind = message.value(QStringLiteral("janus")).toString();
    if (kind.isEmpty()) {
        qWarning() << "Media server: a message that is not one of its own:" << text.left(200);
        return;
    }
    // An ack carries the transaction of its request. Looking it up would use up the completion,
    // and the real answer would then pass for an unsolicited event.
    if (kind == QLatin1String("ack"))
        return;
    const QString transaction = message.value(QStringLiteral("transaction")).toString();
    if (!transaction.isEmpty() && m_mapPending.contains(transaction)) {
        // Taken out before it runs, since the completion may send requests or call Close(), which
        // changes the map. A second event with the same transaction goes out as PluginEvent().
        const Reply done = m_mapPending.take(transaction);
        done(message);
        return;
    }
    if (kind == QLatin1String("event")) {
        emit PluginEvent(message.value(QStringLiteral("sender")).toVariant().toLongLong(),
            PluginData(message), message.value(QStringLiteral("jsep")).toObject());
    } else if (kind == QLatin1String("hangup")) {
        emit HungUp(message.value(QStringLiteral("sender")).toVariant().toLongLong(),
            PlainText(message.value(QStringLiteral("reason")).toString()));
    } else if (kind == QLatin1String("timeout")) {
        Fail(kErrUnreachable, QStringLiteral("the session timed out"));
    } else if (kind == QLatin1String("error")) {
        qWarning() << "Media server error:" << ErrorCode(message) << ErrorText(message);
    }
}

void JanusSession::OnDisconnected()
{
    if (m_bClosing)
        return;
    Fail(kErrUnreachable,
        m_socket.errorString().isEmpty() ? QStringLiteral("disconnected") : m_socket.errorString());
}

// Reported after the socket's own signal has returned: the receiver may
// close and delete the session. Its owner warns of what the failure means
// for the lesson.
void JanusSession::Fail(int code, const QString& reason)
{
    qInfo() << "Media server session failed:" << code << reason;
    m_bClosing = true; // one report per session
    m_keepAlive.stop();
    // Waiting callers are not called back; they learn of the failure through Failed() alone.
    m_mapPending.clear();
    m_dwSession = 0;
    // The session is the context object, so deleting it before the event loop runs discards the
    // call.
    QMetaObject::invokeMethod(
        this, [this, code, reason] { emit Failed(code, reason); }, Qt::QueuedConnection);
}

// Errors come at two levels: the server's own has "janus" set to "error", while the plugin's sits
// inside an ordinary event. An event whose plugin data holds error_code 426 gives 426, and one
// without the field gives 0. A server error lacking a code gives -1, so it cannot pass for
// success.
int JanusSession::ErrorCode(const QJsonObject& reply)
{
    if (reply.value(QStringLiteral("janus")).toString() == QLatin1String("error"))
        return reply.value(QStringLiteral("error"))
            .toObject()
            .value(QStringLiteral("code"))
            .toInt(kErrUnreachable);
    return PluginData(reply).value(QStringLiteral("error_code")).toInt(0);
}

QString JanusSession::ErrorText(const QJsonObject& reply)
{
    const QString core = reply.value(QStringLiteral("error"))
                             .toObject()
                             .value(QStringLiteral("reason"))
                             .toString();
    // At the server's level "error" is an object with a reason, in the plugin's data a plain
    // string.
    return core.isEmpty() ? PluginData(reply).value(QStringLiteral("error")).toString() : core;
}

QJsonObject JanusSession::PluginData(const QJsonObject& reply)
{
    // A missing level yields an empty object, so replies without plugin data read as defaults.
    return reply.value(QStringLiteral("plugindata"))
        .toObject()
        .value(QStringLiteral("data"))
        .toObject();
}

qint64 JanusSession::HandleOf(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("id"))
        .toVariant()
        .toLongLong();
}
