#include "core/WebSockClient.h"

#include "core/LogCategories.h"
#include "core/LogRedaction.h"
#include "core/NoticeCodes.h"
#include "core/Timings.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>


namespace {

// Parts shorter than this are separators or noise ("{}", an empty tail).
constexpr int kMinimumPartLength = 5;

// Where the part that starts at `from` ends: at the next "\r\n", or at the
// end of the frame.
int PartEnd(const QString& frame, int from)
{
    const int end = frame.indexOf(QLatin1String("\r\n"), from);
    return end < 0 ? frame.size() : end;
}

} // namespace

WebSockClient::WebSockClient(const QUrl& url, QObject* parent)
    : QObject(parent)
    , m_webSocket(QString(), QWebSocketProtocol::Version13)
    , m_url(url)
    , m_reopenTimer(this)
    , m_reconnectLimitTimer(this)
{
    m_clock.start();
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &WebSockClient::Reconnect);
    m_reconnectLimitTimer.setSingleShot(true);
    connect(&m_reconnectLimitTimer, &QTimer::timeout, this, &WebSockClient::GiveUp);
    m_webSocket.setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    m_webSocket.setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
    qDebug() << "WebSocket server:" << RedactedUrl(url) << ",thread" << QThread::currentThread();
    connect(&m_webSocket, &QWebSocket::connected, this, &WebSockClient::onConnected);
    connect(&m_webSocket, &QWebSocket::disconnected, this, &WebSockClient::OnDisConnect);
    connect(&m_webSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
        &WebSockClient::OnSocketError);
    connect(&m_webSocket, &QWebSocket::textMessageReceived, this, &WebSockClient::ProcessFrame);
    m_webSocket.open(m_url);
    onCreated();
}

WebSockClient::~WebSockClient()
{
    m_webSocket.disconnect(this);
}

void WebSockClient::onCreated()
{
    qDebug() << "into WebSockClient::onCreated";
    m_socketConnectFlag = FlagOpening | (m_socketConnectFlag & FlagProbe);
    if (JudgeConnectStatus()) {
        DisConnect();
        emit ShowNotice(NoticeConnectionBroken);
        return;
    }
    m_openings.append(m_clock.elapsed());
    if (m_openings.size() > 5)
        m_openings.removeFirst();
}

bool WebSockClient::JudgeConnectStatus() const
{
    const qint64 now = m_clock.elapsed();
    int recent = 0;
    for (qint64 opening : m_openings)
        recent += now - opening < Timings::Instance().stormWindowMs;
    qDebug() << "into JudgeConnectStatus, and _inThreshOldTimes:" << recent;
    return recent >= Timings::Instance().stormThreshold;
}

void WebSockClient::DisConnect()
{
    qDebug() << "into WebSockClient::DisConnect, and prestate webstate:" << m_webSocket.state()
             << ",m_socketConnectFlag:" << m_socketConnectFlag;
    m_reopenTimer.stop();
    m_reconnectLimitTimer.stop();
    m_socketConnectFlag = FlagClosedByUs;
    m_webSocket.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void WebSockClient::onConnected()
{
    qDebug() << "enter WebSockClient::onConnected";
    m_bEverConnected = true;
    m_dwReconnectAttempts = 0;
    m_reconnectLimitTimer.stop();
    if (m_socketConnectFlag & FlagOpening)
        m_socketConnectFlag = FlagConnected | (m_socketConnectFlag & FlagProbe);
    emit Connected();
}

void WebSockClient::OnDisConnect()
{
    qDebug() << "into WebSockClient::OnDisConnect, and prestate webstate:" << m_webSocket.state()
             << ",m_socketConnectFlag:" << m_socketConnectFlag << ",logged out:" << m_bLoggedOut;
    if (m_webSocket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        qWarning() << "WebSockClient, a message over the cap of" << kMaxIncomingMessageBytes
                   << "bytes was refused; the connection closes";
    if (m_bLoggedOut || (m_socketConnectFlag & (FlagClosedByUs | FlagReopening)))
        return;
    if (m_socketConnectFlag & FlagProbe) {
        // A probe that could not connect or was dropped is never re-opened.
        m_socketConnectFlag = FlagClosedByUs | FlagProbe;
        return;
    }
    if (m_socketConnectFlag & FlagConnected) {
        BeginReconnect();
        return;
    }
    // An opening that failed.
    if (!m_bEverConnected) {
        m_socketConnectFlag = FlagClosedByUs;
        emit OpenFailed();
        return;
    }
    ScheduleReconnect();
}

void WebSockClient::OnSocketError(QAbstractSocket::SocketError error)
{
    qWarning() << "WebSockClient, socket error:" << error << m_webSocket.errorString();
    // A handshake answered with an HTTP error leaves the connection open
    // until the server drops it, which can take minutes: the opening ends
    // here, and disconnected() takes its failure path.
    if ((m_socketConnectFlag & FlagOpening)
        && m_webSocket.state() != QAbstractSocket::UnconnectedState)
        m_webSocket.abort();
}

void WebSockClient::BeginReconnect()
{
    m_socketConnectFlag = FlagReopening;
    m_webSocket.abort();
    m_dwReconnectAttempts = 0;
    m_reconnectLimitTimer.start(Timings::Instance().reconnectLimitMs);
    QPointer<WebSockClient> self(this);
    emit ConnectionLost();
    if (self)
        Reconnect();
}

// One renewal: the join first, so that the re-opening carries the token of
// the latest successful join.
void WebSockClient::Reconnect()
{
    if (m_bLoggedOut || m_socketConnectFlag != FlagReopening)
        return;
    bool joined = true;
    // The owner renews the join here, waiting for the service; its clean-up
    // may even delete this client meanwhile, or the time may run out.
    QPointer<WebSockClient> self(this);
    emit RejoinNeeded(&joined);
    if (!self || m_bLoggedOut || m_socketConnectFlag != FlagReopening)
        return;
    if (joined)
        Reopen();
    else
        ScheduleReconnect();
}

void WebSockClient::ScheduleReconnect()
{
    m_socketConnectFlag = FlagReopening;
    const Timings& timings = Timings::Instance();
    const int doublings = qMin(m_dwReconnectAttempts++, 16);
    const qint64 pause
        = qMin<qint64>(qint64(timings.reopenBackoffMs) << doublings, timings.reopenBackoffMaxMs);
    qDebug() << "WebSockClient, renewing the connection again in" << pause << "ms";
    m_reopenTimer.start(int(pause));
}

void WebSockClient::Reopen()
{
    m_webSocket.open(m_url);
    qDebug() << "into WebSockClient::OnDisConnect, has make socket re init operation,and url:"
             << RedactedUrl(m_url);
    onCreated();
}

void WebSockClient::GiveUp()
{
    qWarning() << "WebSockClient, the connection could not be renewed in time";
    DisConnect();
    emit ShowNotice(NoticeConnectionBroken);
}

int WebSockClient::onTextMessageSend(const QString& message)
{
    if (m_bLoggedOut) {
        qDebug() << "in WebSockClient::onTextMessageSend, has logout and no need send msg";
        return 0;
    }
    if (m_webSocket.state() != QAbstractSocket::ConnectedState) {
        qDebug() << "in WebSockClient::onTextMessageSend, and websocket state is"
                 << m_webSocket.state();
        OnSendError();
        return 0;
    }
    const qint64 sent = m_webSocket.sendTextMessage(message);
    m_webSocket.flush();
    if (sent == 0)
        OnSendError();
    return int(sent);
}

void WebSockClient::OnSendError()
{
    const qint64 now = m_clock.elapsed();
    if (m_dwLastSocketErrorMs >= 0
        && now - m_dwLastSocketErrorMs <= Timings::Instance().sendErrorNoticeMs)
        return;
    m_dwLastSocketErrorMs = now;
    emit ShowNotice(NoticeSendFailed);
    if ((m_socketConnectFlag & FlagConnected) && !(m_socketConnectFlag & FlagProbe))
        OnDisConnect();
}

void WebSockClient::ProcessFrame(const QString& frame)
{
    if (m_bLoggedOut) {
        qDebug() << "into onTextMessageReceived, and current state is logout state, msg:"
                 << frame.left(200);
        return;
    }
    QPointer<WebSockClient> self(this);
    // The parser reads UTF-8: each part is converted on its own. A whole
    // frame of several messages needs a block (three bytes a character
    // until shrunk) that the allocator serves from its slow path, which
    // first sweeps up every small block freed since; a message's block is
    // served from its quick path.
    for (int from = 0; from <= frame.size();) {
        const int end = PartEnd(frame, from);
        if (!self || m_bLoggedOut)
            return; // a handler closed this channel or logged out
        const QStringView part = QStringView(frame).mid(from, end - from);
        if (part.size() >= kMinimumPartLength)
            HandlePart(part.toUtf8());
        from = end + 2;
    }
}

void WebSockClient::HandlePart(const QByteArray& part)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(part, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        qWarning() << "onTextMessageReceived, doucment state:" << document.isNull()
                   << ", jsonError:" << error.error
                   << ",message:" << QString::fromUtf8(part).left(200);
        return;
    }
    if (!document.isObject()) {
        qWarning() << "onTextMessageReceived, doucment is not object, and message:"
                   << QString::fromUtf8(part).left(200);
        return;
    }
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(QStringLiteral("type"));
    if (!type.isDouble())
        return;
    emit MessageReceived(type.toInt(), message);
}
