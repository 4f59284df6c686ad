#pragma once

#include "ServiceSettings.h"

#include <QObject>
#include <QWebSocketServer>

namespace nvclass::service {

class ClassroomHub;
class EchoServer;

// The one WebSocket port of the service: "/ws" leads to the classroom,
// "/echo" to the echo server of the network test. Caps the size of incoming
// messages before any of them is read.
class WebSocketGate : public QObject
{
    Q_OBJECT

public:
    WebSocketGate(
        const ServiceSettings& settings, ClassroomHub& hub, EchoServer& echo, QObject* parent);

    bool start(QString* error);
    void stop();
    quint16 port() const { return m_server.serverPort(); }

private:
    bool configureTls(QString* error);
    void onNewConnection();

    const ServiceSettings& m_settings;
    ClassroomHub& m_hub;
    EchoServer& m_echo;
    QWebSocketServer m_server;
};

} // namespace nvclass::service
