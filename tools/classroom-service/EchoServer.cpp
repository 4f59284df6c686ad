/*
 * Answers probe messages on WebSocket connections by sending chosen fields back, at once or after
 * a delay. accept() wraps each socket in a connection whose messages lead to answer(), which logs
 * and ignores other message types. The delay is read anew for each probe, so a change also reaches
 * connections that are already open.
 */
#include "EchoServer.h"

#include "ClientConnection.h"
#include "Envelope.h"
#include "MessageType.h"
#include "ServiceSettings.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcEcho, "nvclass.service.echo")

EchoServer::EchoServer(
    const ServiceSettings& settings, const ReplyRules& rules, RequestLog& log, QObject* parent)
    : QObject(parent)
    , m_delayMs(settings.echoDelayMs)
    , m_settings(settings)
    , m_rules(rules)
    , m_log(log)
{ }

void EchoServer::accept(QWebSocket* socket)
{
    auto* connection = new ClientConnection(
        socket, QStringLiteral("echo"), m_settings, m_rules, m_log, this);
    connect(connection, &ClientConnection::messageReceived, this,
        [this, connection](const QJsonObject& message) { answer(connection, message); });
    // The signal comes from the connection itself, so its deletion is left to the event loop.
    // Connections still open are children of the server and go with it.
    connect(connection, &ClientConnection::disconnected, connection, &QObject::deleteLater);
}

void EchoServer::answer(ClientConnection* connection, const QJsonObject& probe)
{
    if (Envelope::type(probe) != Probe) {
        qCWarning(lcEcho) << "echo connection sent type" << Envelope::type(probe) << "; ignored";
        return;
    }
    const QJsonObject data = Envelope::data(probe);
    // The probe's source becomes the destination. A field missing from the probe is missing from
    // the echo too, as QJsonObject drops undefined values.
    const QJsonObject echo = Envelope::make(Probe, QString::fromLatin1(Envelope::kServiceId),
        probe.value(QStringLiteral("source")).toString(),
        QJsonObject {
            { QStringLiteral("userId"), data.value(QStringLiteral("userId")) },
            { QStringLiteral("ip"), data.value(QStringLiteral("ip")) },
            { QStringLiteral("location"), data.value(QStringLiteral("location")) },
            { QStringLiteral("timestamp"), data.value(QStringLiteral("timestamp")) },
        });
    // Without a delay the answer goes at once, so that the reply rules in
    // force when the probe arrived are the ones that judge it.
    const int delayMs = m_delayMs.load();
    if (delayMs <= 0) {
        connection->send(echo);
        return;
    }
    // With the connection as context, the timer's call is dropped if the connection is deleted
    // during the delay.
    QTimer::singleShot(delayMs, connection, [connection, echo] { connection->send(echo); });
}

} // namespace nvclass::service
