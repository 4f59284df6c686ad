#pragma once

#include "ServiceSettings.h"

#include <QObject>
#include <QWebSocketServer>

#include <memory>

namespace nvclass::service {

class ClassroomHub;
class EchoServer;
class HandshakeRefusal;

// The one WebSocket port of the service: "/ws" leads to the classroom,
// "/echo" to the echo server of the network test. Caps the size of incoming
// messages before any of them is read.
class WebSocketGate : public QObject
{
    Q_OBJECT

public:
    WebSocketGate(
        const ServiceSettings& settings, ClassroomHub& hub, EchoServer& echo, QObject* parent);
    ~WebSocketGate() override;

    bool start(QString* error);
    void stop();
    quint16 port() const { return m_port; }
    // Test control: from now on every upgrade is answered with the HTTP
    // `status` and its connection kept open; 0 accepts upgrades again.
    // Connections already open stay. Plain WebSockets only.
    bool refuseHandshakes(int status);

private:
    bool configureTls(QString* error);
    void onNewConnection();

    const ServiceSettings& m_settings;
    ClassroomHub& m_hub;
    EchoServer& m_echo;
    QWebSocketServer m_server;
    quint16 m_port = 0;
    std::unique_ptr<HandshakeRefusal> m_refusal;
};

} // namespace nvclass::service
