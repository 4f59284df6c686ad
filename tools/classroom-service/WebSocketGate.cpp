/*
 * Listens on one port for WebSocket clients and hands each accepted socket to the hub or the echo
 * server by the path of its request. Settings, hub and echo server are held by reference, so they
 * must outlive the gate. start() comes before refuseHandshakes(), because it records the port that
 * the latter listens on again. The real server and the refusing one take turns on that port.
 */
#include "WebSocketGate.h"

#include "ClassroomHub.h"
#include "EchoServer.h"
#include "HandshakeRefusal.h"

#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcGate, "nvclass.service.websocket")

WebSocketGate::WebSocketGate(
    const ServiceSettings& settings, ClassroomHub& hub, EchoServer& echo, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_hub(hub)
    , m_echo(echo)
    , m_server(QStringLiteral("nvclass-service"),
          settings.usesTls() ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode, this)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &WebSocketGate::onNewConnection);
    connect(&m_server, &QWebSocketServer::acceptError, this, [](QAbstractSocket::SocketError e) {
        qCWarning(lcGate) << "cannot accept a WebSocket connection:" << e;
    });
    connect(&m_server, &QWebSocketServer::sslErrors, this, [](const QList<QSslError>& errors) {
        qCWarning(lcGate) << "TLS errors on a WebSocket connection:" << errors;
    });
}

// Defaulted here, where HandshakeRefusal is a complete type; the unique_ptr could not delete it
// from the header's forward declaration.
WebSocketGate::~WebSocketGate() = default;

bool WebSocketGate::start(QString* error)
{
    // TLS is set up before listening, so that the first client already meets the certificate.
    if (m_settings.usesTls() && !configureTls(error))
        return false;
    if (!m_server.listen(QHostAddress(m_settings.host), m_settings.wsPort)) {
        *error = QStringLiteral("cannot listen for WebSockets on %1:%2: %3")
                     .arg(m_settings.host)
                     .arg(m_settings.wsPort)
                     .arg(m_server.errorString());
        return false;
    }
    // With a configured port of 0 the system picks a free one; the real number is kept for
    // refuseHandshakes().
    m_port = m_server.serverPort();
    return true;
}

void WebSocketGate::stop()
{
    m_refusal.reset();
    m_server.close();
}

bool WebSocketGate::refuseHandshakes(int status)
{
    // Whichever listener is active gives up the port first, or the next listen() on it would fail.
    m_refusal.reset();
    m_server.close();
    const QHostAddress host(m_settings.host);
    if (status == 0)
        return m_server.listen(host, m_port);
    m_refusal = std::make_unique<HandshakeRefusal>(status);
    return m_refusal->listen(host, m_port);
}

bool WebSocketGate::configureTls(QString* error)
{
    QFile certificateFile(m_settings.certificatePath);
    QFile keyFile(m_settings.privateKeyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificate or key file");
        return false;
    }
    // The file may hold several PEM certificates; the server's own comes first, then its
    // intermediates.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll());
    const QSslKey key(keyFile.readAll(), QSsl::Rsa);
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("the certificate or RSA key is not valid PEM");
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    return true;
}

void WebSocketGate::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // yields null.
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        // A message can arrive in several frames, so the whole message and the single frame are
        // both capped.
        socket->setMaxAllowedIncomingMessageSize(quint64(m_settings.maxWebSocketMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(m_settings.maxWebSocketMessageBytes));
        const QString path = socket->requestUrl().path();
        if (path == QLatin1String("/ws")) {
            m_hub.accept(socket);
        } else if (path == QLatin1String("/echo")) {
            m_echo.accept(socket);
        } else {
            qCWarning(lcGate).noquote() << "no WebSocket service at" << path;
            // No service takes this socket over, so it deletes itself once closed; it would
            // otherwise live as long as the server, its parent.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                QStringLiteral("no such WebSocket service"));
        }
    }
}

} // namespace nvclass::service
