#include "HandshakeRefusal.h"

#include <QLoggingCategory>
#include <QTcpSocket>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcRefusal, "nvclass.service.websocket")

HandshakeRefusal::HandshakeRefusal(int status, QObject* parent)
    : QObject(parent)
    , m_status(status)
    , m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HandshakeRefusal::onNewConnection);
}

bool HandshakeRefusal::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

// The sockets stay children of the server: they close when it goes.
void HandshakeRefusal::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection())
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
}

void HandshakeRefusal::answer(QTcpSocket* socket)
{
    // Answered once the request's head is complete; a request with a body
    // does not occur in a WebSocket upgrade.
    if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
        return;
    socket->readAll();
    qCInfo(lcRefusal) << "refusing a WebSocket handshake with" << m_status;
    socket->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(m_status)
        + QByteArrayLiteral(" Refused\r\nContent-Length: 0\r\n\r\n"));
}

} // namespace nvclass::service
