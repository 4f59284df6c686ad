#include "LoopbackProxy.h"

#include "SocketPipe.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QUrl>

namespace {

using nvclass::test::Pipe;

// The header block with the request line in origin form and the
// connection closed after one answer.
QByteArray OriginForm(const QByteArray& head, const QUrl& target)
{
    QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> words = lines.first().trimmed().split(' ');
    QByteArray path = target.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    if (target.hasQuery())
        path += '?' + target.query(QUrl::FullyEncoded).toUtf8();
    QByteArray out = words.value(0) + ' ' + path + ' ' + words.value(2) + "\r\n";
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const QByteArray name = line.left(line.indexOf(':')).toLower();
        // The blank line that ends the block is dropped too, because "Connection: close" must
        // still go in before the end.
        if (line.isEmpty() || name == "connection" || name == "proxy-connection"
            || name == "keep-alive")
            continue;
        out += line + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

} // namespace

LoopbackProxy::LoopbackProxy(QObject* parent)
    : QObject(parent)
    , m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackProxy::Accept);
}

bool LoopbackProxy::listen()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = m_server.serverPort();
    return true;
}

QStringList LoopbackProxy::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void LoopbackProxy::Accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { ReadRequest(client); });
    }
}

void LoopbackProxy::ReadRequest(QTcpSocket* client)
{
    if (client->property("forwarded").toBool())
        return;
    // Peeking leaves an incomplete header in the buffer, so the next readyRead looks at it again
    // from its start.
    const QByteArray buffered = client->peek(client->bytesAvailable());
    const int end = buffered.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    client->setProperty("forwarded", true);
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray head = client->read(end + 4);
    Forward(client, head, client->readAll());
}

void LoopbackProxy::Forward(QTcpSocket* client, const QByteArray& head, const QByteArray& rest)
{
    const QList<QByteArray> words = head.left(head.indexOf('\r')).split(' ');
    const bool tunnel = words.value(0) == "CONNECT";
    // The leading "//" makes QUrl take "host:443" as host and port; without it "host" would be
    // read as a scheme.
    const QUrl target = tunnel ? QUrl(QStringLiteral("//") + QString::fromLatin1(words.value(1)))
                               : QUrl(QString::fromLatin1(words.value(1)));
    {
        QMutexLocker lock(&m_mutex);
        m_requests << QString::fromLatin1(words.value(0) + ' ' + words.value(1));
    }
    auto* upstream = new QTcpSocket(client);
    // Until the service answers the connection, a failure is the proxy's
    // answer; afterwards the service's own answer (or close) is passed on.
    const QMetaObject::Connection refused = connect(
        upstream, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError) {
            client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            client->disconnectFromHost();
        });
    connect(upstream, &QTcpSocket::connected, client, [=] {
        // From here on a late upstream error must not put a 502 into the middle of the service's
        // answer.
        disconnect(refused);
        Pipe(upstream, client);
        if (tunnel)
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        else
            upstream->write(OriginForm(head, target));
        // Nothing listened to the client's readyRead while the upstream connected, so bytes that
        // came in meanwhile are collected here, after those read with the header.
        upstream->write(rest + client->readAll());
        Pipe(client, upstream);
    });
    upstream->connectToHost(QHostAddress::LocalHost, quint16(target.port(80)));
}
