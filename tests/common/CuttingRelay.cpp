/*
 * Sits between a client and a local server, ends the first m_nCut connections and joins the later
 * ones to the target port. Accept() does the counting and hands each surviving client to Pass(),
 * which opens the second connection.
 */
#include "CuttingRelay.h"

#include "SocketPipe.h"

#include <QTcpSocket>

CuttingRelay::CuttingRelay(quint16 target, int cut, QObject* parent)
    : QObject(parent)
    , m_dwTarget(target)
    , m_nCut(cut)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CuttingRelay::Accept);
}

bool CuttingRelay::listen()
{
    // Port 0 lets the system pick a free port, so Url() is of use only after this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString CuttingRelay::Url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort());
}

void CuttingRelay::Accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        // Connected before the socket may be ended below, so that its end is not missed.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        if (m_nCutSoFar < m_nCut) {
            ++m_nCutSoFar;
            client->disconnectFromHost();
        } else {
            Pass(client);
        }
    }
}

// Bytes go on as they come, both ways, once the far side takes the
// connection; either side's end ends the other.
void CuttingRelay::Pass(QTcpSocket* client)
{
    // A child of the client, so it is deleted along with it.
    auto* server = new QTcpSocket(client);
    connect(server, &QTcpSocket::connected, client, [client, server] {
        // Bytes that came before the far side connected were already announced, so they are sent
        // on here.
        server->write(client->readAll());
        nvclass::test::Pipe(client, server);
        nvclass::test::Pipe(server, client);
    });
    server->connectToHost(QHostAddress::LocalHost, m_dwTarget);
}
