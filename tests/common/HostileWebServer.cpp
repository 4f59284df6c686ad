/*
 * Answers HTTP requests on a loopback port from a worker thread and tallies requests and body
 * bytes by path. The route table, guarded by one mutex, is shared between the caller's thread and
 * the worker. After start(), each connection goes from Accept() to Answer(), which sends the head
 * and leaves the body to Feed(), paced by the socket's buffer, or to Trickle(), paced by a timer.
 * These work on copies of a route, so the lock is never held while writing to a socket.
 */
#include "HostileWebServer.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace nvclass::test {

namespace {

constexpr qint64 kChunk = 64 * 1024;
// What may wait in a connection's buffer: a client that reads slowly (or
// stops reading) holds the server's memory down to this.
constexpr qint64 kBuffered = 1024 * 1024;

} // namespace

HostileWebServer::HostileWebServer()
{
    m_thread.setObjectName(QStringLiteral("hostile web server"));
}

HostileWebServer::~HostileWebServer()
{
    if (m_thread.isRunning()) {
        // The server and the sockets it owns belong to the worker, so they are deleted there. The
        // call blocks because the event loop must still run to carry it out; only then may the
        // thread quit. If start() was never called there is nothing to undo.
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
}

void HostileWebServer::serve(
    const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    QMutexLocker lock(&m_mutex);
    // Setting a path again replaces its route and puts its counts back to zero.
    m_routes.insert(path, Route { body, 0, contentType });
}

void HostileWebServer::serveZeros(
    const QString& path, qint64 bytes, const QByteArray& contentType)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, Route { QByteArray(), bytes, contentType });
}

void HostileWebServer::serveEndless(const QString& path, const QByteArray& contentType)
{
    QMutexLocker lock(&m_mutex);
    Route route { QByteArray(), 0, contentType };
    // Makes length() the largest qint64, so Feed() never reaches an end, and Head() leaves out
    // Content-Length.
    route.endless = true;
    m_routes.insert(path, route);
}

void HostileWebServer::serveTrickle(const QString& path, const QByteArray& body, int chunkBytes,
    int intervalMs, const QByteArray& contentType)
{
    QMutexLocker lock(&m_mutex);
    Route route { body, 0, contentType };
    route.chunkBytes = chunkBytes;
    route.intervalMs = intervalMs;
    m_routes.insert(path, route);
}

void HostileWebServer::serveCutShort(const QString& path, const QByteArray& body,
    qint64 declaredBytes, const QByteArray& contentType)
{
    QMutexLocker lock(&m_mutex);
    Route route { body, 0, contentType };
    // With a body of 100 bytes and 1000 declared, the head promises 1000, but Feed() goes by
    // length() and closes after 100.
    route.declared = declaredBytes;
    m_routes.insert(path, route);
}

bool HostileWebServer::start()
{
    m_thread.start();
    bool listening = false;
    auto* server = new QTcpServer;
    server->moveToThread(&m_thread);
    m_server = server;
    // Blocks until the worker has run this, since it writes to a local variable and url() needs
    // the port as soon as start() returns. Calling start() from the worker itself would deadlock.
    // Port 0 lets the system pick a free one.
    QMetaObject::invokeMethod(
        server,
        [this, &listening] {
            listening = m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { Accept(); });
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

QString HostileWebServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

int HostileWebServer::requests(const QString& path) const
{
    return RouteOf(path).requests;
}

qint64 HostileWebServer::bytesSent(const QString& path) const
{
    return RouteOf(path).sent;
}

HostileWebServer::Route HostileWebServer::RouteOf(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown path yields a default Route without adding it; its empty content type is what
    // Answer() takes for a 404.
    return m_routes.value(path);
}

void HostileWebServer::Count(const QString& path, int requests, qint64 sent)
{
    QMutexLocker lock(&m_mutex);
    Route& route = m_routes[path];
    route.requests += requests;
    route.sent += sent;
}

void HostileWebServer::Accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Held by the connection's lambda, so the collected head lasts as long as the socket and
        // needs no delete.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
            [this, socket, request] { Answer(socket, request.get()); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// The first line names the path; the answer starts once the head is in,
// and whatever the client sends after it is dropped.
void HostileWebServer::Answer(QTcpSocket* socket, QByteArray* request)
{
    const QByteArray received = socket->readAll();
    // Tested before appending: once the head is complete, later data must not start a second
    // answer on the same connection.
    if (request->contains("\r\n\r\n"))
        return;
    request->append(received);
    if (!request->contains("\r\n\r\n"))
        return;
    // "GET /a.png HTTP/1.1" gives "/a.png". A query string stays in the key, so it must be part of
    // the registered path too.
    const QString path = QString::fromLatin1(request->split(' ').value(1));
    const Route route = RouteOf(path);
    if (route.contentType.isEmpty()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    Count(path, 1, 0);
    socket->write(Head(route));
    if (route.endless) {
        // Little waits in the kernel on this side: what was sent is close to
        // what the client took.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    }
    if (route.chunkBytes > 0) {
        Trickle(socket, path);
        return;
    }
    auto offset = std::make_shared<qint64>(0);
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
        [this, socket, path, offset] { Feed(socket, path, offset.get()); });
    // Sends the first chunks at once; afterwards bytesWritten calls Feed() again each time the
    // buffer drains, with the offset kept between calls.
    Feed(socket, path, offset.get());
}

QByteArray HostileWebServer::Head(const Route& route) const
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType + "\r\n";
    if (!route.endless) {
        const qint64 length = route.declared >= 0 ? route.declared : route.length();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    return head + "Connection: close\r\n\r\n";
}

// One chunk a tick, on a timer that goes with the connection.
void HostileWebServer::Trickle(QTcpSocket* socket, const QString& path)
{
    const Route route = RouteOf(path);
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, path, route, offset] {
        // The last chunk may be shorter: 10 bytes in chunks of 4 go out as 4, 4 and 2, and the
        // third tick closes the connection.
        const QByteArray chunk = route.body.mid(int(*offset), route.chunkBytes);
        socket->write(chunk);
        *offset += chunk.size();
        Count(path, 0, chunk.size());
        if (*offset >= route.body.size())
            socket->disconnectFromHost();
    });
    timer->start(route.intervalMs);
}

void HostileWebServer::Feed(QTcpSocket* socket, const QString& path, qint64* offset)
{
    const Route route = RouteOf(path);
    const qint64 length = route.length();
    // Room is checked before each write, so the buffer can pass kBuffered by less than one chunk.
    while (*offset < length && socket->bytesToWrite() < kBuffered) {
        const qint64 size = qMin(kChunk, length - *offset);
        const QByteArray chunk
            = route.body.isEmpty() ? QByteArray(int(size), '\0') : route.body.mid(*offset, size);
        socket->write(chunk);
        *offset += size;
        // Counts bytes handed to the socket, which may be more than the client has received.
        Count(path, 0, size);
    }
    // Closes only once the buffer has drained too. For an empty body, that is when the head has
    // been written.
    if (*offset == length && socket->bytesToWrite() == 0)
        socket->disconnectFromHost();
}

} // namespace nvclass::test
