#pragma once

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace nvclass::service {

// A test control: a front server that turns every WebSocket upgrade down
// with an HTTP status and, as a keep-alive front does, keeps the
// connection open afterwards. Plain connections only. Lives on the
// service's Qt thread.
class HandshakeRefusal : public QObject
{
    Q_OBJECT

public:
    HandshakeRefusal(int status, QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);

private:
    void onNewConnection();
    void answer(QTcpSocket* socket);

    const int m_status;
    QTcpServer m_server;
};

} // namespace nvclass::service
